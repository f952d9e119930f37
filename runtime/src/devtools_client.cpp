#include "devtools_client.h"

#include <future>
#include <vector>

#include "include/base/cef_logging.h"

namespace korvac::runtime {

DevToolsClient::~DevToolsClient() { Close(); }

bool DevToolsClient::Connect(int port, const std::wstring& path) {
  session_.reset(WinHttpOpen(L"Korvac", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                             WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session_) return false;
  // No receive timeout: the connection idles while pages do nothing.
  WinHttpSetTimeouts(session_.get(), 5000, 5000, 10000, 0);
  connection_.reset(
      WinHttpConnect(session_.get(), L"127.0.0.1", static_cast<INTERNET_PORT>(port), 0));
  if (!connection_) return false;
  UniqueInternet request(WinHttpOpenRequest(connection_.get(), L"GET", path.c_str(), nullptr,
                                            WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, 0));
  if (!request) return false;
  if (!WinHttpSetOption(request.get(), WINHTTP_OPTION_UPGRADE_TO_WEB_SOCKET, nullptr, 0))
    return false;
  if (!WinHttpSendRequest(request.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, nullptr, 0, 0, 0))
    return false;
  if (!WinHttpReceiveResponse(request.get(), nullptr)) return false;
  DWORD status = 0, size = sizeof(status);
  WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                      WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX);
  if (status != 101) return false;
  socket_.reset(WinHttpWebSocketCompleteUpgrade(request.get(), 0));
  if (!socket_) return false;
  connected_ = true;
  return true;
}

void DevToolsClient::Start(EventCallback on_event, std::function<void()> on_closed,
                           RawFilter filter) {
  on_event_ = std::move(on_event);
  on_closed_ = std::move(on_closed);
  filter_ = std::move(filter);
  reader_ = std::thread([this] { ReadLoop(); });
}

void DevToolsClient::Close() {
  closing_ = true;
  if (socket_) {
    WinHttpWebSocketClose(socket_.get(), WINHTTP_WEB_SOCKET_SUCCESS_CLOSE_STATUS, nullptr, 0);
  }
  if (reader_.joinable()) {
    if (reader_.get_id() == std::this_thread::get_id())
      reader_.detach();
    else
      reader_.join();
  }
  socket_.reset();
  connection_.reset();
  session_.reset();
  connected_ = false;
  FailPending();
}

bool DevToolsClient::SendText(const std::string& text) {
  if (!connected_) return false;
  std::lock_guard<std::mutex> lock(send_mutex_);
  DWORD rc = WinHttpWebSocketSend(socket_.get(), WINHTTP_WEB_SOCKET_UTF8_MESSAGE_BUFFER_TYPE,
                                  const_cast<char*>(text.data()), static_cast<DWORD>(text.size()));
  return rc == NO_ERROR;
}

bool DevToolsClient::Send(const std::string& method, const Json& params, const std::string& session,
                          ResponseCallback callback) {
  int id = NextId();
  Json message = {{"id", id}, {"method", method}, {"params", params}};
  if (!session.empty()) message["sessionId"] = session;
  if (callback) {
    std::lock_guard<std::mutex> lock(pending_mutex_);
    pending_[id] = std::move(callback);
  }
  if (SendText(message.dump(-1, ' ', false, Json::error_handler_t::replace))) return true;
  ResponseCallback failed;
  {
    std::lock_guard<std::mutex> lock(pending_mutex_);
    auto it = pending_.find(id);
    if (it != pending_.end()) {
      failed = std::move(it->second);
      pending_.erase(it);
    }
  }
  if (failed) failed(Json(), Json{{"message", "connection closed"}});
  return false;
}

bool DevToolsClient::Call(const std::string& method, const Json& params, const std::string& session,
                          Json* result, DWORD timeout_ms) {
  auto promise = std::make_shared<std::promise<std::pair<Json, Json>>>();
  auto future = promise->get_future();
  Send(method, params, session, [promise](const Json& r, const Json& e) {
    promise->set_value({r, e});
  });
  if (future.wait_for(std::chrono::milliseconds(timeout_ms)) != std::future_status::ready) {
    LOG(WARNING) << "DevTools " << method << " timed out";
    return false;
  }
  auto answer = future.get();
  if (!answer.second.is_null()) {
    LOG(WARNING) << "DevTools " << method << " failed: " << answer.second.dump();
    return false;
  }
  if (result) *result = answer.first;
  return true;
}

void DevToolsClient::ReadLoop() {
  std::string message;
  std::vector<char> buffer(1 << 16);
  for (;;) {
    DWORD read = 0;
    WINHTTP_WEB_SOCKET_BUFFER_TYPE type;
    DWORD rc = WinHttpWebSocketReceive(socket_.get(), buffer.data(),
                                       static_cast<DWORD>(buffer.size()), &read, &type);
    if (rc != NO_ERROR || type == WINHTTP_WEB_SOCKET_CLOSE_BUFFER_TYPE) break;
    message.append(buffer.data(), read);
    if (type == WINHTTP_WEB_SOCKET_UTF8_FRAGMENT_BUFFER_TYPE ||
        type == WINHTTP_WEB_SOCKET_BINARY_FRAGMENT_BUFFER_TYPE)
      continue;
    Dispatch(message);
    message.clear();
  }
  connected_ = false;
  FailPending();
  if (!closing_ && on_closed_) on_closed_();
}

void DevToolsClient::FailPending() {
  std::map<int, ResponseCallback> pending;
  {
    std::lock_guard<std::mutex> lock(pending_mutex_);
    pending.swap(pending_);
  }
  for (auto& p : pending)
    if (p.second) p.second(Json(), Json{{"message", "connection closed"}});
}

void DevToolsClient::Dispatch(const std::string& text) {
  if (filter_ && filter_(text)) return;
  Json message = Parse(text);
  if (message.is_discarded() || !message.is_object()) {
    LOG(WARNING) << "DevTools: ignored a malformed message of " << text.size() << " bytes";
    return;
  }
  try {
    const Json& id = Field(message, "id");
    if (id.is_number_integer()) {
      ResponseCallback callback;
      {
        std::lock_guard<std::mutex> lock(pending_mutex_);
        auto it = pending_.find(id.get<int>());
        if (it != pending_.end()) {
          callback = std::move(it->second);
          pending_.erase(it);
        }
      }
      if (callback) callback(Field(message, "result"), Field(message, "error"));
      return;
    }
    std::string method = Str(message, "method");
    if (method.empty()) {
      LOG(WARNING) << "DevTools: ignored a message without id or method";
      return;
    }
    if (on_event_) on_event_(method, Field(message, "params"), Str(message, "sessionId"));
  } catch (const std::exception& e) {
    LOG(WARNING) << "DevTools: ignored a message that could not be handled: " << e.what();
  }
}

}  // namespace korvac::runtime
