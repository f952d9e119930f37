#pragma once

#include <winsock2.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace korvac::test {

// A small HTTP/1.1 server on 127.0.0.1 for the runtime's end-to-end tests:
// fixed pages by path, one connection at a time per request, closed after
// each answer.
class TestServer {
 public:
  struct Page {
    std::string content_type = "text/html; charset=utf-8";
    std::string body;
    std::string extra_headers;  // full lines, each ending in \r\n
    int status = 200;
  };

  TestServer();
  ~TestServer();
  bool Start();
  void Stop();
  int port() const { return port_; }
  void Set(const std::string& path, Page page);
  void SetHtml(const std::string& path, const std::string& html);
  int Hits(const std::string& path);

 private:
  void Serve();
  void Answer(SOCKET client);

  SOCKET listener_ = INVALID_SOCKET;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::map<std::string, Page> pages_;
  std::map<std::string, int> hits_;
};

}  // namespace korvac::test
