/*
 * Serves HTTP on a loopback socket for tests. The constructor binds and listens, and an acceptor
 * thread gives each accepted connection its own thread. Each connection thread first sets aside
 * non-HTTP traffic (TLS hellos, raw bytes, silence), then reads one request, builds one answer in
 * Respond and sends it, possibly stopping halfway. Pages, delays, pauses, recorded requests,
 * reports, queued commands and their results all sit under mutex_, and changed_ is notified on
 * each change so that waiting callers wake. Eval queues a script that a page fetches with GET
 * /command and answers with POST /result?id=N.
 */
#include "tests/support/loopback_server.h"

#include <ws2tcpip.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace korvac::test {
namespace {

// How long a GET /command is held open for a command before it gets 204 and the page polls again.
constexpr auto kCommandPoll = std::chrono::milliseconds(1500);

// Header names are stored lower-cased, so a lookup of "content-length" matches however the client
// spelled the name.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The raw, not percent-decoded, value of `name` in the query; empty when absent. For
// "/result?x=1&id=7" with "id", it scans "x=1", then "id=7", and returns "7". Because "=" is part
// of the prefix test, "id" does not match "idx=3".
std::string QueryValue(const std::string& target, const std::string& name) {
  const size_t query = target.find('?');
  if (query == std::string::npos) return std::string();
  size_t at = query + 1;
  while (at < target.size()) {
    size_t end = target.find('&', at);
    if (end == std::string::npos) end = target.size();
    const std::string pair = target.substr(at, end - at);
    if (pair.rfind(name + "=", 0) == 0) return pair.substr(name.size() + 1);
    at = end + 1;
  }
  return std::string();
}

const char* Reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 404: return "Not Found";
    default: return status < 400 ? "Other" : "Error";
  }
}

// Every answer closes the connection and allows any origin and header, so pages from other origins
// can POST reports and results. extra_headers goes in unchanged, just before the blank line.
std::string HttpResponse(int status, const std::string& content_type, const std::string& body,
                         const std::string& extra_headers = std::string()) {
  std::string response = "HTTP/1.1 " + std::to_string(status) + " " + Reason(status) + "\r\n";
  if (!content_type.empty()) response += "Content-Type: " + content_type + "\r\n";
  response += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  response += "Cache-Control: no-store\r\nConnection: close\r\n";
  response += "Access-Control-Allow-Origin: *\r\nAccess-Control-Allow-Headers: *\r\n";
  return response + extra_headers + "\r\n" + body;
}

bool ReadRequest(SOCKET client, Request* request) {
  std::string data;
  char buffer[4096];
  size_t header_end = std::string::npos;
  // Reads until the blank line that ends the headers. It gives up when the peer closes or the
  // receive time-out passes, or when more than 1 MiB has come without that line.
  while ((header_end = data.find("\r\n\r\n")) == std::string::npos) {
    const int got = recv(client, buffer, sizeof(buffer), 0);
    if (got <= 0) return false;
    data.append(buffer, got);
    if (data.size() > (1 << 20)) return false;
  }
  const std::string head = data.substr(0, header_end);
  size_t line_end = head.find("\r\n");
  const std::string request_line = head.substr(0, line_end);
  // The request line is "METHOD TARGET VERSION"; a line without two spaces fails the whole
  // request.
  const size_t space1 = request_line.find(' ');
  const size_t space2 = request_line.find(' ', space1 + 1);
  if (space1 == std::string::npos || space2 == std::string::npos) return false;
  request->method = request_line.substr(0, space1);
  request->target = request_line.substr(space1 + 1, space2 - space1 - 1);
  request->path = request->target.substr(0, request->target.find('?'));
  // Walks the header lines after the request line. A line without a colon is skipped, a repeated
  // name keeps its last value, and leading spaces of the value are dropped.
  while (line_end != std::string::npos && line_end < head.size()) {
    const size_t next = head.find("\r\n", line_end + 2);
    const std::string line = head.substr(
        line_end + 2, next == std::string::npos ? std::string::npos : next - line_end - 2);
    const size_t colon = line.find(':');
    if (colon != std::string::npos) {
      std::string value = line.substr(colon + 1);
      value.erase(0, value.find_first_not_of(' '));
      request->headers[Lower(line.substr(0, colon))] = value;
    }
    line_end = next;
  }
  // Bytes read past the headers already belong to the body, and more are read until Content-Length
  // is reached. A missing or non-numeric length means no body is awaited.
  request->body = data.substr(header_end + 4);
  const auto length = request->headers.find("content-length");
  const size_t wanted =
      length == request->headers.end() ? 0 : std::strtoul(length->second.c_str(), nullptr, 10);
  while (request->body.size() < wanted) {
    const int got = recv(client, buffer, sizeof(buffer), 0);
    if (got <= 0) return false;
    request->body.append(buffer, got);
  }
  return true;
}

// The server name of a TLS ClientHello record (RFC 8446 4.1.2, RFC 6066 3),
// "?" when the bytes hold none. Every length is checked against what is there.
std::string TlsServerName(const std::string& hello) {
  const auto* data = reinterpret_cast<const unsigned char*>(hello.data());
  const size_t size = hello.size();
  size_t at = 0;
  auto u16 = [&](size_t i) { return static_cast<size_t>(data[i] << 8 | data[i + 1]); };
  // Steps over a field led by its own 1- or 2-byte length, and fails when the length or the field
  // runs past the data.
  auto skip = [&](size_t length_bytes) {
    if (at + length_bytes > size) return false;
    const size_t length = length_bytes == 1 ? data[at] : u16(at);
    at += length_bytes + length;
    return at <= size;
  };
  // Record header (5), handshake header (4), version (2), random (32).
  at = 5 + 4 + 2 + 32;
  // data[5] is the handshake type, 1 for ClientHello. The three skips pass the session id (1-byte
  // length), cipher suites (2) and compression methods (1), which leaves `at` on the extensions'
  // 2-byte total length.
  if (at > size || data[5] != 1 || !skip(1) || !skip(2) || !skip(1) || at + 2 > size) return "?";
  // The extensions end where their length says, or earlier where the bytes end if the hello came
  // cut short.
  const size_t end = std::min(size, at + 2 + u16(at));
  at += 2;
  // Each extension is a type (2), a length (2) and its data; one that runs past the end stops the
  // search.
  while (at + 4 <= end) {
    const size_t type = u16(at), length = u16(at + 2);
    at += 4;
    if (at + length > end) break;
    // server_name: list length (2), name type (1), name length (2), name.
    if (type == 0 && length >= 5 && data[at + 2] == 0 && 5 + u16(at + 3) <= length)
      return hello.substr(at + 5, u16(at + 3));
    // Any other extension is stepped over whole.
    at += length;
  }
  return "?";
}

// What a connection that is not plain HTTP is: a TLS handshake (by its
// first byte, a handshake record) or something else; nothing when it looks
// like HTTP and is left to ReadRequest.
std::optional<std::string> NonHttpConnection(SOCKET client) {
  char first[8] = {};
  // MSG_PEEK leaves the bytes in the socket, so ReadRequest still reads the request from its
  // start. A peek that fails, meets a closed peer or passes the receive time-out counts as
  // "empty".
  const int peeked = recv(client, first, sizeof(first), MSG_PEEK);
  if (peeked <= 0) return "empty";
  if (first[0] == 0x16) {
    std::string hello;
    char buffer[4096];
    // The whole first record: 5 header bytes and the length they give.
    while (hello.size() < 5 || hello.size() < 5 + ((static_cast<unsigned char>(hello[3]) << 8) |
                                                    static_cast<unsigned char>(hello[4]))) {
      const int got = recv(client, buffer, sizeof(buffer), 0);
      // Stops on close, on time-out, or once more than 64 KiB has come; TlsServerName then gets
      // what was read and answers "?" when that is too short.
      if (got <= 0 || hello.size() > (1 << 16)) break;
      hello.append(buffer, got);
    }
    return "tls " + TlsServerName(hello);
  }
  // An HTTP request starts with its method, capital letters up to a space.
  for (int i = 0; i < peeked && first[i] != ' '; ++i)
    if (!std::isupper(static_cast<unsigned char>(first[i]))) return "raw " + std::to_string(peeked);
  return std::nullopt;
}

// True when the peer has closed its side: readable with nothing to read.
bool PeerClosed(SOCKET client) {
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(client, &readable);
  timeval now{0, 0};
  if (select(0, &readable, nullptr, nullptr, &now) != 1) return false;
  char byte = 0;
  return recv(client, &byte, 1, MSG_PEEK) <= 0;
}

}  // namespace

// Binding port 0 lets the system choose a free port, which getsockname then reports. The probe
// closes on return, so the port is free again for the caller. Any failure gives 0.
int UnusedLoopbackPort() {
  const korvac::ScopedWinsock winsock;
  const korvac::UniqueSocket probe(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof(address);
  if (!probe || bind(probe.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      getsockname(probe.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
    return 0;
  return ntohs(address.sin_port);
}

LoopbackServer::LoopbackServer() : LoopbackServer("127.0.0.1", 0) {}

// winsock_ is declared before listener_, so Winsock is already started when socket() runs here.
// Port 0 asks the system for a free port, read back by getsockname. When socket, bind or listen
// fails, port_ stays 0, and the acceptor's first accept fails and ends its loop.
LoopbackServer::LoopbackServer(const char* address_text, int port)
    : listener_(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP)) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  inet_pton(AF_INET, address_text, &address.sin_addr);
  address.sin_port = htons(static_cast<u_short>(port));
  if (listener_ &&
      bind(listener_.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
      listen(listener_.get(), 64) == 0) {
    int length = sizeof(address);
    getsockname(listener_.get(), reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  // The acceptor starts last, after port_ is known, since it uses this object.
  acceptor_ = std::thread([this, listener = listener_.get()] { AcceptLoop(listener); });
}

LoopbackServer::~LoopbackServer() {
  {
    // stopping_ is set first so that waits, paused sends and command polls give up and AcceptLoop
    // turns away late connections.
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  // Closing the listener ends the accept loop; the connections end within
  // their receive time-out at the latest.
  listener_.reset();
  // The acceptor is joined before the connection threads, so connections_ no longer grows while it
  // is walked.
  acceptor_.join();
  for (std::thread& connection : connections_) connection.join();
}

// Replaces what the path had, a dropped mark included.
void LoopbackServer::Set(const std::string& path, Page page) {
  std::lock_guard<std::mutex> lock(mutex_);
  pages_[path] = {std::move(page), false};
}

void LoopbackServer::SetPage(const std::string& path, std::string body, std::string content_type) {
  Page page;
  page.content_type = std::move(content_type);
  page.body = std::move(body);
  Set(path, std::move(page));
}

// The mark lasts until Set or SetPage gives the path a page again.
void LoopbackServer::SetDropped(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  pages_[path] = {Page(), true};
}

// The delay comes before pages and the fallback. It never applies to OPTIONS, POST /report, POST
// /result or /command, because Respond answers those earlier.
void LoopbackServer::SetDelay(const std::string& path, std::chrono::milliseconds delay) {
  std::lock_guard<std::mutex> lock(mutex_);
  delays_[path] = delay;
}

// Paths are matched against request.path, so the query plays no part.
void LoopbackServer::SetPaused(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  paused_.insert(path);
}

void LoopbackServer::Resume(const std::string& path) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    paused_.erase(path);
  }
  // Wakes the connection threads waiting at a pause in Serve.
  changed_.notify_all();
}

// An empty body turns the fallback off, and unknown paths get 404 again.
void LoopbackServer::SetFallback(std::string body) {
  std::lock_guard<std::mutex> lock(mutex_);
  fallback_ = std::move(body);
}

std::vector<std::string> LoopbackServer::Reports() {
  std::lock_guard<std::mutex> lock(mutex_);
  return reports_;
}

std::optional<std::string> LoopbackServer::WaitForReport(
    const std::function<bool(const std::string&)>& test, std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  std::optional<std::string> found;
  // Each time changed_ fires, the reports are checked from the first one. The result is empty on
  // time-out or when the server stops first.
  changed_.wait_for(lock, timeout, [&] {
    for (const std::string& report : reports_) {
      if (test(report)) {
        found = report;
        return true;
      }
    }
    return stopping_;
  });
  return found;
}

bool LoopbackServer::WaitForReports(
    const std::function<bool(const std::vector<std::string>&)>& test,
    std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  // wait_for returns the predicate's last value; the extra !stopping_ makes a stopping server give
  // false even when the test holds as well.
  return changed_.wait_for(lock, timeout, [&] { return test(reports_) || stopping_; }) &&
         !stopping_;
}

std::optional<std::string> LoopbackServer::WaitForReportStartingWith(
    const std::string& prefix, std::chrono::milliseconds timeout) {
  // rfind(prefix, 0) matches only at position 0, which makes it a prefix test.
  return WaitForReport([&](const std::string& r) { return r.rfind(prefix, 0) == 0; }, timeout);
}

std::vector<Request> LoopbackServer::Requests() {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

std::vector<std::string> LoopbackServer::OtherConnections() {
  std::lock_guard<std::mutex> lock(mutex_);
  return other_connections_;
}

// Counts every recorded request for the path, whatever its method, OPTIONS included.
int LoopbackServer::Hits(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(std::count_if(requests_.begin(), requests_.end(),
                                        [&](const Request& r) { return r.path == path; }));
}

std::optional<Request> LoopbackServer::WaitForRequest(
    const std::function<bool(const Request&)>& test, std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  std::optional<Request> found;
  changed_.wait_for(lock, timeout, [&] {
    for (const Request& request : requests_) {
      if (test(request)) {
        found = request;
        return true;
      }
    }
    return stopping_;
  });
  return found;
}

std::optional<std::string> LoopbackServer::Eval(const std::string& script,
                                                std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  // Ids start at 1, so the third Eval pairs with POST /result?id=3; a result without an id is
  // filed under 0, which no Eval waits for.
  const int id = next_command_++;
  commands_.emplace_back(id, script);
  changed_.notify_all();
  std::optional<std::string> result;
  // Waiting releases mutex_, so a connection thread can hand the command out and later file its
  // result.
  changed_.wait_for(lock, timeout, [&] {
    const auto it = results_.find(id);
    if (it != results_.end()) result = it->second;
    return result.has_value() || stopping_;
  });
  // A command nobody took must not run later, in a page of another step.
  commands_.erase(std::remove_if(commands_.begin(), commands_.end(),
                                 [id](const auto& c) { return c.first == id; }),
                  commands_.end());
  return result;
}

void LoopbackServer::AcceptLoop(SOCKET listener) {
  for (;;) {
    korvac::UniqueSocket client(accept(listener, nullptr, nullptr));
    if (!client) return;  // the listener was closed
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) return;
    // The socket moves into the thread's argument, so it is closed when Serve returns.
    connections_.emplace_back(
        [this](korvac::UniqueSocket socket) { Serve(std::move(socket)); }, std::move(client));
  }
}

// Each connection carries at most one request: it is set aside as non-HTTP, or read and answered,
// and then half-closed.
void LoopbackServer::Serve(korvac::UniqueSocket connection) {
  const SOCKET client = connection.get();
  // Browsers open spare connections that never carry a request; do not let
  // one hold the server's shutdown for long.
  DWORD timeout_ms = 3000;
  setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout_ms),
             sizeof(timeout_ms));
  Request request;
  if (std::optional<std::string> other = NonHttpConnection(client)) {
    std::lock_guard<std::mutex> lock(mutex_);
    other_connections_.push_back(*other);
    changed_.notify_all();
  } else if (ReadRequest(client, &request)) {
    const std::string response = Respond(client, request);
    // Without a pause, pause_at is the full size and the answer goes out in one run. With one, it
    // falls in the middle of the body: for 100 header bytes (blank line included) and a 40-byte
    // body, pause_at is 100 + 20 = 120.
    size_t pause_at = response.size();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      const size_t body = response.find("\r\n\r\n");
      // An empty answer, from a dropped page or a closed poll, has no blank line and is never
      // paused.
      if (paused_.count(request.path) != 0 && body != std::string::npos) {
        pause_at = body + 4 + (response.size() - body - 4) / 2;
      }
    }
    size_t sent = 0;
    while (sent < response.size()) {
      // Sends stop short of pause_at, so `sent` lands on it exactly and the wait runs until Resume
      // or the end of the server.
      if (sent == pause_at) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return stopping_ || paused_.count(request.path) == 0; });
      }
      const size_t end = sent < pause_at ? pause_at : response.size();
      const int n = send(client, response.data() + sent, static_cast<int>(end - sent), 0);
      // A failed send ends the answer early.
      if (n <= 0) break;
      sent += n;
    }
  }
  // Half-closing marks the end of the answer for the client; the socket itself is closed when
  // `connection` goes out of scope.
  shutdown(client, SD_SEND);
}

// Runs under mutex_ throughout. The request is recorded before anything is answered, so waiters
// see it even when its answer is delayed, dropped or paused.
std::string LoopbackServer::Respond(SOCKET client, const Request& request) {
  std::unique_lock<std::mutex> lock(mutex_);
  requests_.push_back(request);
  changed_.notify_all();
  // Any path's CORS preflight gets 204.
  if (request.method == "OPTIONS") return HttpResponse(204, "", "");
  if (request.method == "POST" && request.path == "/report") {
    reports_.push_back(request.body);
    changed_.notify_all();
    return HttpResponse(204, "", "");
  }
  if (request.method == "POST" && request.path == "/result") {
    results_[std::atoi(QueryValue(request.target, "id").c_str())] = request.body;
    changed_.notify_all();
    return HttpResponse(204, "", "");
  }
  if (request.path == "/command") {
    // A page that went away (reload, navigation) leaves its poll behind; a
    // command handed to it would be lost, so watch the connection while
    // waiting.
    const auto deadline = std::chrono::steady_clock::now() + kCommandPoll;
    // wait_for releases mutex_ so Eval can queue a command. Waking every 50 ms lets the
    // closed-peer check run even when nothing changes.
    while (commands_.empty() && !stopping_ && std::chrono::steady_clock::now() < deadline) {
      changed_.wait_for(lock, std::chrono::milliseconds(50));
      // Serve sends nothing for an empty string and only shuts the connection.
      if (PeerClosed(client)) return std::string();
    }
    if (commands_.empty()) return HttpResponse(204, "", "");
    const auto command = commands_.front();
    commands_.pop_front();
    // The body is the id, a newline, then the script, as in "3\ndocument.title".
    return HttpResponse(200, "text/plain; charset=utf-8",
                        std::to_string(command.first) + "\n" + command.second);
  }
  const auto delay = delays_.find(request.path);
  if (delay != delays_.end()) {
    const std::chrono::milliseconds wait = delay->second;
    // Waiting releases mutex_, so other connections go on meanwhile; only the server's end cuts
    // the delay short.
    changed_.wait_for(lock, wait, [this] { return stopping_; });
  }
  const auto found = pages_.find(request.path);
  // The empty answer makes Serve close without sending a byte.
  if (found != pages_.end() && found->second.dropped) return std::string();
  if (found != pages_.end()) {
    const Page& page = found->second.page;
    return HttpResponse(page.status, page.content_type, page.body, page.extra_headers);
  }
  // The fallback always goes out as HTML with status 200.
  if (!fallback_.empty()) return HttpResponse(200, "text/html; charset=utf-8", fallback_);
  return HttpResponse(404, "text/plain", "not found");
}

}  // namespace korvac::test
