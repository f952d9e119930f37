/*
 * Serves fixed pages over HTTP on a loopback port the system picks. Start binds and listens, reads
 * back the port, then runs Serve on its own thread; every accepted connection is answered on a
 * further detached thread. Set, SetHtml and Hits share pages_ and hits_ with those threads under
 * mutex_. Stop sets stop_ and closes the listener, so the blocked accept returns and the serving
 * thread can be joined.
 */
#include "test_server.h"

#include <ws2tcpip.h>

#include <vector>

namespace korvac::test {

TestServer::TestServer() {
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
}

TestServer::~TestServer() { Stop(); }

bool TestServer::Start() {
  listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (listener_ == INVALID_SOCKET) return false;
  sockaddr_in addr = {};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose a free port; getsockname below reads which one was given, so
  // port() is only meaningful after a successful Start.
  addr.sin_port = 0;
  if (bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) return false;
  if (listen(listener_, 64) != 0) return false;
  int len = sizeof(addr);
  getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  thread_ = std::thread([this] { Serve(); });
  return true;
}

void TestServer::Stop() {
  stop_ = true;
  if (listener_ != INVALID_SOCKET) {
    closesocket(listener_);
    listener_ = INVALID_SOCKET;
  }
  // Answering threads are detached, so join waits only for the accept loop.
  if (thread_.joinable()) thread_.join();
}

void TestServer::Set(const std::string& path, Page page) {
  std::lock_guard<std::mutex> lock(mutex_);
  pages_[path] = std::move(page);
}

void TestServer::SetHtml(const std::string& path, const std::string& html) {
  Page page;
  page.body = html;
  Set(path, page);
}

int TestServer::Hits(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  return hits_[path];
}

void TestServer::Serve() {
  while (!stop_) {
    SOCKET client = accept(listener_, nullptr, nullptr);
    if (client == INVALID_SOCKET) break;
    std::thread([this, client] { Answer(client); }).detach();
  }
}

void TestServer::Answer(SOCKET client) {
  std::string request;
  char buffer[4096];
  // Only the header part is read, up to the blank line or about 64 KiB; any request body is
  // ignored.
  while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
    int n = recv(client, buffer, sizeof(buffer), 0);
    if (n <= 0) break;
    request.append(buffer, static_cast<size_t>(n));
  }
  // A request line without two spaces falls back to "/".
  std::string path = "/";
  size_t sp1 = request.find(' ');
  size_t sp2 = sp1 == std::string::npos ? std::string::npos : request.find(' ', sp1 + 1);
  if (sp2 != std::string::npos) path = request.substr(sp1 + 1, sp2 - sp1 - 1);
  // The query is dropped before lookup, so "/a?x=1" is served and counted as "/a".
  size_t query = path.find('?');
  std::string route = query == std::string::npos ? path : path.substr(0, query);
  Page page;
  bool found = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Hits are counted before lookup, so unknown paths count too.
    hits_[route]++;
    auto it = pages_.find(route);
    if (it != pages_.end()) {
      page = it->second;
      found = true;
    }
  }
  if (!found) {
    page.status = 404;
    page.body = "<title>not found</title>";
  }
  std::string head =
      "HTTP/1.1 " + std::to_string(page.status) + (page.status == 200 ? " OK" : " Not Found") +
      "\r\nContent-Type: " + page.content_type +
      "\r\nContent-Length: " + std::to_string(page.body.size()) +
      "\r\nCache-Control: no-store\r\nConnection: close\r\n" + page.extra_headers + "\r\n";
  std::string answer = head + page.body;
  size_t sent = 0;
  while (sent < answer.size()) {
    int n = send(client, answer.data() + sent, static_cast<int>(answer.size() - sent), 0);
    if (n <= 0) break;
    sent += static_cast<size_t>(n);
  }
  // Shutting down the send side before closing lets the client read the whole answer up to a clean
  // end.
  shutdown(client, SD_SEND);
  closesocket(client);
}

}  // namespace korvac::test
