#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "json_util.h"
#include "websocket.h"

namespace korvac::runtime {

// One WebSocket connection to the engine's DevTools endpoint. Commands may be
// sent from any thread; responses and events arrive on the connection's own
// reader thread.
class DevToolsClient {
 public:
  using ResponseCallback = std::function<void(const Json& result, const Json& error)>;
  using EventCallback = std::function<void(const std::string& method, const Json& params,
                                           const std::string& session)>;
  // A raw message seen before it is parsed; returns true when it handled it.
  using RawFilter = std::function<bool(const std::string& text)>;

  DevToolsClient() = default;
  ~DevToolsClient();

  bool Connect(int port, const std::wstring& path);
  void Start(EventCallback on_event, std::function<void()> on_closed, RawFilter filter = nullptr);
  void Close();
  bool connected() const { return connected_; }

  // Fire-and-forget unless a callback is given. Returns false when the
  // connection is gone.
  bool Send(const std::string& method, const Json& params = Json::object(),
            const std::string& session = std::string(), ResponseCallback callback = nullptr);
  // Waits for the response, at most timeout_ms; never call it on the reader
  // thread. Returns false on error or timeout.
  bool Call(const std::string& method, const Json& params, const std::string& session, Json* result,
            DWORD timeout_ms = 10000);
  bool SendText(const std::string& text);
  int NextId() { return ++next_id_; }

 private:
  void ReadLoop();
  void Dispatch(const std::string& text);
  void FailPending();

  WebSocket socket_;
  std::mutex pending_mutex_;
  std::map<int, ResponseCallback> pending_;
  std::atomic<int> next_id_{0};
  std::atomic<bool> connected_{false};
  std::atomic<bool> closing_{false};
  EventCallback on_event_;
  std::function<void()> on_closed_;
  RawFilter filter_;
  std::thread reader_;
  std::promise<void> reader_done_;
  std::future<void> reader_ended_;
  static constexpr int kCloseWaitMs = 2000;
};

}  // namespace korvac::runtime
