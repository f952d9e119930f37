#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "protocol/json_util.h"
#include "protocol/pipe_channel.h"

namespace korvac::runtime {

// The connection to the engine's DevTools pipe. Commands may be sent from
// any thread; responses and events arrive on the connection's own reader
// thread.
class DevToolsClient {
 public:
  using ResponseCallback = std::function<void(const Json& result, const Json& error)>;
  using EventCallback = std::function<void(const std::string& method, const Json& params,
                                           const std::string& session)>;
  DevToolsClient() = default;
  ~DevToolsClient();

  // The channel the engine is started on (EngineProcess::Start).
  PipeChannel* channel() { return &channel_; }
  // Starts reading the channel; on_closed runs on the reader thread when the
  // engine ends the connection (not when Close() does).
  void Start(EventCallback on_event, std::function<void()> on_closed);
  void Close();
  bool connected() const { return connected_; }
  // Waits until the engine has ended the connection (the reader has seen the
  // pipe's end), at most timeout_ms. True when it has, or was never started.
  bool WaitForEnd(DWORD timeout_ms);

  // Fire-and-forget unless a callback is given. Returns false when the
  // connection is gone.
  bool Send(const std::string& method, const Json& params = Json::object(),
            const std::string& session = std::string(), ResponseCallback callback = nullptr);
  // A command's answer to come: commands that do not depend on each other
  // are sent at once and their answers awaited after.
  struct Answer {
    std::string method;
    std::future<std::pair<Json, Json>> future;  // result, error
  };
  Answer Ask(const std::string& method, const Json& params, const std::string& session);
  // Waits for the answer, at most timeout_ms; never call it on the reader
  // thread. Returns false on error or timeout.
  bool Await(Answer& answer, Json* result, DWORD timeout_ms = 10000);
  // Ask and Await in one.
  bool Call(const std::string& method, const Json& params, const std::string& session, Json* result,
            DWORD timeout_ms = 10000);
  bool SendText(const std::string& text);
  int NextId() { return ++next_id_; }

 private:
  void ReadLoop();
  void Dispatch(const std::string& text);
  void FailPending();
  // The start's timeline: a command sent (id and "sent METHOD"), its answer
  // (id, empty), an event (0, "event METHOD").
  void NoteStart(int id, const std::string& what);

  PipeChannel channel_;
  std::mutex pending_mutex_;
  std::map<int, ResponseCallback> pending_;
  // Guarded by pending_mutex_: while the start's timeline is open, the
  // commands sent and not answered yet, and how often each was noted.
  std::map<int, std::string> started_methods_;
  std::map<std::string, int> started_counts_;
  std::atomic<int> next_id_{0};
  std::atomic<bool> connected_{false};
  std::atomic<bool> closing_{false};
  EventCallback on_event_;
  std::function<void()> on_closed_;
  std::thread reader_;
  std::mutex end_mutex_;
  std::condition_variable end_cv_;
  bool reading_ = false;  // guarded by end_mutex_: the reader is under way

};

}  // namespace korvac::runtime
