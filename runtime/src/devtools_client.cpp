/*
 * Speaks the DevTools protocol over a socket. Send numbers each command and keeps its callback by
 * id under pending_mutex_; the reader thread begun by Start hands each text message to Dispatch,
 * which completes the matching callback or passes an event to on_event_. Call blocks on Send for
 * one answer. When the connection ends, through Close or the peer, the callbacks still pending are
 * run with a "connection closed" error. Connect must precede Start.
 */
#include "devtools_client.h"

#include <future>
#include <vector>

#include "common/text.h"
#include "include/base/cef_logging.h"

namespace korvac::runtime {

DevToolsClient::~DevToolsClient() { Close(); }

bool DevToolsClient::Connect(int port, const std::wstring& path) {
  // The path goes to the socket as UTF-8.
  connected_ = socket_.Connect(port, WideToUtf8(path));
  return connected_;
}

void DevToolsClient::Start(EventCallback on_event, std::function<void()> on_closed,
                           RawFilter filter) {
  on_event_ = std::move(on_event);
  on_closed_ = std::move(on_closed);
  filter_ = std::move(filter);
  // The future is taken before the thread starts, so Close can wait for the reader to end.
  reader_ended_ = reader_done_.get_future();
  reader_ = std::thread([this] { ReadLoop(); });
}

void DevToolsClient::Close() {
  // Set first, so the reader's end does not report this closing through on_closed_.
  closing_ = true;
  socket_.Shutdown();
  if (reader_.joinable()) {
    // Called on the reader thread itself, from a callback, it cannot join itself, so the thread is
    // detached.
    if (reader_.get_id() == std::this_thread::get_id()) {
      reader_.detach();
    } else {
      // The engine answers the close at once; a peer that does not (hung,
      // or no engine at all) is not waited for.
      reader_ended_.wait_for(std::chrono::milliseconds(kCloseWaitMs));
      socket_.Interrupt();
      reader_.join();
    }
  }
  socket_.Close();
  connected_ = false;
  FailPending();
}

bool DevToolsClient::SendText(const std::string& text) {
  if (!connected_) return false;
  return socket_.SendText(text);
}

bool DevToolsClient::Send(const std::string& method, const Json& params, const std::string& session,
                          ResponseCallback callback) {
  // Without a callback the command is sent and any answer is dropped by Dispatch.
  int id = NextId();
  Json message = {{"id", id}, {"method", method}, {"params", params}};
  if (!session.empty()) message["sessionId"] = session;
  // Registered before sending, so an answer arriving at once finds it.
  if (callback) {
    std::lock_guard<std::mutex> lock(pending_mutex_);
    pending_[id] = std::move(callback);
  }
  // Invalid UTF-8 in the message is replaced rather than making dump throw.
  if (SendText(message.dump(-1, ' ', false, Json::error_handler_t::replace))) return true;
  // On a failed send the callback is run only if still pending; FailPending on the reader thread
  // may have run it already, and either way it runs once.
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
  // Shared, since after a timeout the callback stays pending and may still set a promise nobody
  // waits for.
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
  // A non-null error object means the engine refused the command.
  if (!answer.second.is_null()) {
    LOG(WARNING) << "DevTools " << method << " failed: " << answer.second.dump();
    return false;
  }
  if (result) *result = answer.first;
  return true;
}

void DevToolsClient::ReadLoop() {
  std::string message;
  bool binary = false;
  // Receive returns false when the connection ends, whoever ended it.
  while (socket_.Receive(&message, &binary)) {
    if (binary)
      LOG(WARNING) << "DevTools: ignored a binary message of " << message.size() << " bytes";
    else
      Dispatch(message);
  }
  // Ends Close's wait before the cleanup below.
  reader_done_.set_value();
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
  // The filter sees the raw text first and may consume it, so it is never parsed.
  if (filter_ && filter_(text)) return;
  Json message = Parse(text);
  if (message.is_discarded() || !message.is_object()) {
    LOG(WARNING) << "DevTools: ignored a malformed message of " << text.size() << " bytes";
    return;
  }
  try {
    const Json& id = Field(message, "id");
    // An integer id marks a response; one whose id is not pending is dropped.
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
    // Anything else must be an event with a method name.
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
