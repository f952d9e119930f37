#pragma once

#include "common/unique_socket.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace korvac::test {

// A port of 127.0.0.1 where nothing listens (one that was free a moment ago).
int UnusedLoopbackPort();

// One request as the server saw it.
struct Request {
  std::string method;
  std::string target;                          // path and query
  std::string path;                            // without the query
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
};

// A small HTTP/1.1 server on a loopback address standing in for the web
// front end and the pages of the runtime's tests. It serves the pages the
// test sets (unknown paths get the fallback page, or 404), one request per
// connection; it collects what pages report by POST /report and hands
// scripts to a page that polls GET /command, so a test can drive a page step
// by step. Every wait is bounded. The tests given to the Wait functions run
// under the server's lock: they must not call back into the server.
class LoopbackServer {
 public:
  struct Page {
    std::string content_type = "text/html; charset=utf-8";
    std::string body;
    std::string extra_headers;  // full lines, each ending in \r\n
    int status = 200;
  };

  // On a free port of 127.0.0.1.
  LoopbackServer();
  // On a port of a loopback address of the caller's choice. port() is 0 when
  // the address could not be had.
  LoopbackServer(const char* address, int port);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  int port() const { return port_; }

  void Set(const std::string& path, Page page);
  void SetPage(const std::string& path, std::string body,
               std::string content_type = "text/html; charset=utf-8");
  void SetHtml(const std::string& path, std::string html) { SetPage(path, std::move(html)); }
  void SetFallback(std::string body);
  // Requests for the path get no answer: the connection closes at once.
  void SetDropped(const std::string& path);
  // Requests for the path are answered only after the delay.
  void SetDelay(const std::string& path, std::chrono::milliseconds delay);
  // Answers for the path stop halfway through their body until Resume(path)
  // (or the server's end): a test sees what happens meanwhile, however slow
  // the machine.
  void SetPaused(const std::string& path);
  void Resume(const std::string& path);

  // Reports in arrival order.
  std::vector<std::string> Reports();
  // Waits for the first report (from any time) that satisfies the test.
  std::optional<std::string> WaitForReport(const std::function<bool(const std::string&)>& test,
                                           std::chrono::milliseconds timeout);
  // Waits until the reports so far, as a whole, satisfy the test.
  bool WaitForReports(const std::function<bool(const std::vector<std::string>&)>& test,
                      std::chrono::milliseconds timeout);
  std::optional<std::string> WaitForReportStartingWith(const std::string& prefix,
                                                       std::chrono::milliseconds timeout);

  std::vector<Request> Requests();
  // Connections that carried no HTTP request, in arrival order: "tls NAME"
  // for a TLS handshake (NAME the server name it asked for, "?" when it gave
  // none or the hello could not be read), "raw N" for N bytes that are no
  // HTTP request, "empty" for a connection closed or left idle without a byte.
  std::vector<std::string> OtherConnections();
  // How many requests asked for the path (query left out).
  int Hits(const std::string& path);
  std::optional<Request> WaitForRequest(const std::function<bool(const Request&)>& test,
                                        std::chrono::milliseconds timeout);

  // Runs script in the polling page and returns "ok:" + String(result) or
  // "exception:" + the error; nothing when the page did not answer in time.
  std::optional<std::string> Eval(const std::string& script, std::chrono::milliseconds timeout);

 private:
  struct Entry {
    Page page;
    bool dropped = false;
  };

  // Takes the listener's value, not the owner, which the destructor resets
  // to end the loop.
  void AcceptLoop(SOCKET listener);
  void Serve(korvac::UniqueSocket client);
  std::string Respond(SOCKET client, const Request& request);

  korvac::ScopedWinsock winsock_;
  korvac::UniqueSocket listener_;
  int port_ = 0;
  bool stopping_ = false;
  std::thread acceptor_;
  std::vector<std::thread> connections_;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, Entry> pages_;
  std::map<std::string, std::chrono::milliseconds> delays_;
  std::set<std::string> paused_;
  std::string fallback_;
  std::vector<std::string> reports_;
  std::vector<Request> requests_;
  std::vector<std::string> other_connections_;
  std::deque<std::pair<int, std::string>> commands_;
  std::map<int, std::string> results_;
  int next_command_ = 1;
};

}  // namespace korvac::test
