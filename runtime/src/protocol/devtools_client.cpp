/*
 * Carries JSON commands, responses and events over a PipeChannel. Start spawns a reader thread
 * that runs ReadLoop and hands each text to Dispatch. Send stores a callback in pending_ under the
 * command's id, and Dispatch matches each response to it; events go to on_event_. Ask and Await
 * turn that callback into a promise, so another thread can block on the answer. When the channel
 * ends, FailPending gives every waiting callback a "connection closed" error, and reading_ with
 * end_cv_ lets WaitForEnd see the reader finish.
 */
#include "protocol/devtools_client.h"

#include <future>
#include <vector>

#include "common/text.h"
#include "include/base/cef_logging.h"
#include "lifecycle/start_timeline.h"
#include "protocol/protocol_message.h"

namespace korvac::runtime {

DevToolsClient::~DevToolsClient() { Close(); }

void DevToolsClient::Start(EventCallback on_event, std::function<void()> on_closed) {
  on_event_ = std::move(on_event);
  on_closed_ = std::move(on_closed);
  // Set before the reader starts, so commands sent right after Start are not refused.
  connected_ = channel_.is_open();
  {
    std::lock_guard<std::mutex> lock(end_mutex_);
    // Set before the thread exists, so a WaitForEnd just after Start cannot see false and return
    // at once.
    reading_ = true;
  }
  reader_ = std::thread([this] { ReadLoop(); });
}

bool DevToolsClient::WaitForEnd(DWORD timeout_ms) {
  std::unique_lock<std::mutex> lock(end_mutex_);
  // Returns true at once when Start was never called, since reading_ is still false.
  return end_cv_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [this] { return !reading_; });
}

void DevToolsClient::Close() {
  // Set before the channel is interrupted, so the reader, once it breaks out, skips on_closed_.
  closing_ = true;
  channel_.Interrupt();
  if (reader_.joinable()) {
    // Close called on the reader thread itself, from a callback, cannot join that thread; it is
    // detached and finishes on its own.
    if (reader_.get_id() == std::this_thread::get_id())
      reader_.detach();
    else
      reader_.join();
  }
  // The engine ends when its pipe closes.
  channel_.Close();
  connected_ = false;
  // The reader also calls FailPending; the swap inside it leaves nothing for the second call.
  FailPending();
}

bool DevToolsClient::SendText(const std::string& text) {
  if (!connected_) return false;
  return channel_.Send(text);
}

bool DevToolsClient::Send(const std::string& method, const Json& params, const std::string& session,
                          ResponseCallback callback) {
  int id = NextId();
  Json message = {{"id", id}, {"method", method}, {"params", params}};
  if (!session.empty()) message["sessionId"] = session;
  if (callback) {
    std::lock_guard<std::mutex> lock(pending_mutex_);
    // Registered before sending, because the reader may receive the answer before Send returns.
    pending_[id] = std::move(callback);
  }
  if (start_timeline::Open()) NoteStart(id, "sent " + method);
  if (SendText(message.dump(-1, ' ', false, Json::error_handler_t::replace))) return true;
  // Takes the callback back unless the reader's FailPending already took and ran it, so either way
  // it runs only once.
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

DevToolsClient::Answer DevToolsClient::Ask(const std::string& method, const Json& params,
                                           const std::string& session) {
  auto promise = std::make_shared<std::promise<std::pair<Json, Json>>>();
  Answer answer{method, promise->get_future()};
  // The shared promise lives in the callback; if the callback is destroyed unrun, the future
  // reports a broken promise, which Await catches.
  Send(method, params, session, [promise](const Json& r, const Json& e) {
    promise->set_value({r, e});
  });
  return answer;
}

bool DevToolsClient::Await(Answer& answer, Json* result, DWORD timeout_ms) {
  if (!answer.future.valid() ||
      answer.future.wait_for(std::chrono::milliseconds(timeout_ms)) != std::future_status::ready) {
    LOG(WARNING) << "DevTools " << answer.method << " timed out";
    return false;
  }
  std::pair<Json, Json> got;
  try {
    got = answer.future.get();
  } catch (const std::future_error&) {  // dropped unanswered
    got.second = Json{{"message", "connection closed"}};
  }
  if (!got.second.is_null()) {
    LOG(WARNING) << "DevTools " << answer.method << " failed: " << got.second.dump();
    return false;
  }
  if (result) *result = got.first;
  return true;
}

bool DevToolsClient::Call(const std::string& method, const Json& params, const std::string& session,
                          Json* result, DWORD timeout_ms) {
  Answer answer = Ask(method, params, session);
  return Await(answer, result, timeout_ms);
}

void DevToolsClient::ReadLoop() {
  std::string message;
  size_t skipped = 0;
  for (;;) {
    try {
      if (!channel_.Receive(&message)) break;
      // skipped() is a running total; the difference from the last value seen is the number of new
      // drops.
      if (channel_.skipped() != skipped) {
        LOG(ERROR) << "DevTools: " << channel_.skipped() - skipped
                   << " message(s) of the engine were too long to be read and were dropped";
        skipped = channel_.skipped();
      }
      Dispatch(message);
    } catch (const std::bad_alloc&) {
      // A message, or what was made of it, did not fit in memory: it is lost
      // (its caller, if any, times out), the connection and the process go on.
      LOG(ERROR) << "DevTools: a message of " << message.size()
                 << " bytes was dropped for want of memory";
      // Frees the large buffer, so the next receive starts small.
      message.clear();
      message.shrink_to_fit();
    }
  }
  // Cleared first, so Sends after this fail at once instead of waiting on a reader that is gone.
  connected_ = false;
  FailPending();
  {
    std::lock_guard<std::mutex> lock(end_mutex_);
    reading_ = false;
  }
  end_cv_.notify_all();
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

void DevToolsClient::NoteStart(int id, const std::string& what) {
  std::string stage = what;
  {
    std::lock_guard<std::mutex> lock(pending_mutex_);
    // An answer: for example, "sent Page.navigate" noted earlier becomes "answered Page.navigate";
    // an answer to an id that was never noted is skipped.
    if (id && stage.empty()) {
      auto it = started_methods_.find(id);
      if (it == started_methods_.end()) return;
      stage = "answered " + it->second;
      started_methods_.erase(it);
    } else if (id) {
      started_methods_[id] = stage.substr(5);  // after "sent "
    }
    // The first few of each: a command's second use, a picture's second
    // and third matter.
    int seen = ++started_counts_[stage];
    // The fourth and later occurrences of a stage are not marked; the second is marked as "stage
    // #2".
    if (seen > 3) return;
    if (seen > 1) stage += " #" + std::to_string(seen);
  }
  // Marked outside the lock.
  start_timeline::Mark(stage);
}

void DevToolsClient::Dispatch(const std::string& text) {
  ProtocolMessage message = ProtocolMessage::Read(text);
  try {
    switch (message.kind) {
      case ProtocolMessage::Kind::kMalformed:
        LOG(WARNING) << "DevTools: ignored a malformed message of " << text.size() << " bytes";
        return;
      case ProtocolMessage::Kind::kUnaddressed:
        LOG(WARNING) << "DevTools: ignored a message without id or method";
        return;
      case ProtocolMessage::Kind::kResponse: {
        if (start_timeline::Open()) NoteStart(message.id, std::string());
        ResponseCallback callback;
        {
          std::lock_guard<std::mutex> lock(pending_mutex_);
          auto it = pending_.find(message.id);
          if (it != pending_.end()) {
            callback = std::move(it->second);
            pending_.erase(it);
          }
        }
        if (callback) callback(message.result, message.error);
        return;
      }
      case ProtocolMessage::Kind::kEvent:
        if (start_timeline::Open()) NoteStart(0, "event " + message.method);
        if (on_event_) on_event_(message.method, message.params, message.session);
        return;
    }
  } catch (const std::bad_alloc&) {
    // Lets ReadLoop's handler log it and free the buffer; any other exception from a callback is
    // logged here and the message dropped.
    throw;
  } catch (const std::exception& e) {
    LOG(WARNING) << "DevTools: ignored a message that could not be handled: " << e.what();
  }
}

}  // namespace korvac::runtime
