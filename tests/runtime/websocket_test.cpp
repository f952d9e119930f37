// The runtime's WebSocket client against a loopback server of the test's own
// that plays the engine's side frame by frame.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "websocket.h"

namespace korvac::test {
namespace {

using runtime::WebSocket;

// Builds an unmasked server frame: the first byte as given (FIN bit and opcode), then the length
// in 7 bits, or 126 with 16 bits, or 127 with 64 bits, big-endian. A 300-byte payload gets 0x7E
// 0x01 0x2C.
std::string Frame(unsigned char first, const std::string& payload) {
  std::string f(1, static_cast<char>(first));
  size_t n = payload.size();
  if (n < 126) {
    f += static_cast<char>(n);
  } else if (n <= 0xFFFF) {
    f += static_cast<char>(126);
    f += static_cast<char>(n >> 8);
    f += static_cast<char>(n & 0xFF);
  } else {
    f += static_cast<char>(127);
    for (int shift = 56; shift >= 0; shift -= 8)
      f += static_cast<char>((static_cast<unsigned long long>(n) >> shift) & 0xFF);
  }
  return f + payload;
}
// Text starts a text message, 0x81 when final and 0x01 when more follows; More builds continuation
// frames, opcode 0 with or without the FIN bit.
std::string Text(const std::string& s, bool fin = true) { return Frame(fin ? 0x81 : 0x01, s); }
std::string More(const std::string& s, bool fin) { return Frame(fin ? 0x80 : 0x00, s); }

// send may take only part of the data, hence the loop; an error just stops sending.
void SendAll(SOCKET s, const std::string& data) {
  for (size_t sent = 0; sent < data.size();) {
    int n = send(s, data.data() + sent, static_cast<int>(data.size() - sent), 0);
    if (n <= 0) return;
    sent += n;
  }
}

// Reads exactly n bytes in chunks of at most 64 KiB; false when the peer ends or fails first.
bool ReadExact(SOCKET s, size_t n, std::string* out) {
  out->clear();
  char buffer[65536];
  while (out->size() < n) {
    int got = recv(s, buffer, static_cast<int>(std::min(sizeof(buffer), n - out->size())), 0);
    if (got <= 0) return false;
    out->append(buffer, got);
  }
  return true;
}

struct ClientFrame {
  unsigned char opcode = 0;
  bool masked = false;
  std::string payload;
};

// Parses one frame the client sent: opcode from the low four bits, the mask flag from the second
// byte's top bit, the 16- or 64-bit length extension, then the four mask bytes, and unmasks the
// payload by XOR with mask[i mod 4]. FIN and reserved bits are not kept.
bool ReadClientFrame(SOCKET s, ClientFrame* frame) {
  std::string head;
  if (!ReadExact(s, 2, &head)) return false;
  frame->opcode = head[0] & 0x0F;
  frame->masked = (head[1] & 0x80) != 0;
  unsigned long long n = head[1] & 0x7F;
  std::string ext;
  if (n == 126) {
    if (!ReadExact(s, 2, &ext)) return false;
    n = (static_cast<unsigned char>(ext[0]) << 8) | static_cast<unsigned char>(ext[1]);
  } else if (n == 127) {
    if (!ReadExact(s, 8, &ext)) return false;
    n = 0;
    for (char c : ext) n = (n << 8) | static_cast<unsigned char>(c);
  }
  std::string mask;
  if (frame->masked && !ReadExact(s, 4, &mask)) return false;
  if (!ReadExact(s, static_cast<size_t>(n), &frame->payload)) return false;
  if (frame->masked)
    for (size_t i = 0; i < frame->payload.size(); ++i) frame->payload[i] ^= mask[i & 3];
  return true;
}

// Reads a byte at a time so nothing past the blank line is consumed; frames that follow stay in
// the socket for the script.
std::string ReadRequest(SOCKET s) {
  std::string request;
  char c;
  while (request.find("\r\n\r\n") == std::string::npos && recv(s, &c, 1, 0) == 1) request += c;
  return request;
}

// 19 is the length of "Sec-WebSocket-Key: "; the match is case-sensitive and an absent header
// gives an empty key.
std::string KeyOf(const std::string& request) {
  size_t at = request.find("Sec-WebSocket-Key: ");
  if (at == std::string::npos) return std::string();
  at += 19;
  return request.substr(at, request.find("\r\n", at) - at);
}

std::string Upgrade(const std::string& accept) {
  return "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
         "Sec-WebSocket-Accept: " +
         accept + "\r\n\r\n";
}

// Plays one connection on its own thread: `script` gets the accepted socket
// and the client's handshake request.
class Server {
 public:
  // Backlog 1 and a single accept: each Server plays exactly one connection.
  explicit Server(std::function<void(SOCKET, const std::string&)> script) {
    listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    listen(listener_, 1);
    int size = sizeof(address);
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this, script] {
      SOCKET s = accept(listener_, nullptr, nullptr);
      if (s == INVALID_SOCKET) return;
      script(s, ReadRequest(s));
      // The connection stays until the client ends it.
      char c;
      // Draining until the client ends keeps the socket open, so the client never sees an end the
      // script did not ask for.
      while (recv(s, &c, 1, 0) > 0) {
      }
      closesocket(s);
    });
  }
  // Closing the listener first makes a pending accept fail when no client ever connected, so Wait
  // cannot hang there.
  ~Server() {
    closesocket(listener_);
    Wait();
  }
  // Until the client has ended the connection and the script is done.
  void Wait() {
    if (thread_.joinable()) thread_.join();
  }
  int port() const { return port_; }

 private:
  SOCKET listener_;
  int port_ = 0;
  std::thread thread_;
};

class WebSocketTest : public ::testing::Test {
 protected:
  // Every test starts Winsock itself and cleans it up afterwards.
  void SetUp() override {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
  }
  void TearDown() override { WSACleanup(); }
};

TEST_F(WebSocketTest, AcceptValueIsTheOneOfTheProtocolsExample) {
  // A fixed key with its expected accept value pins the derivation of the accept header.
  EXPECT_EQ(WebSocket::AcceptFor("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
}

TEST_F(WebSocketTest, HandshakeIsCheckedAndAFrameSentWithTheAnswerIsKept) {
  struct Case {
    const char* name;
    std::function<std::string(const std::string& key)> answer;
    bool connects;
  };
  // The first two cases connect: the accept header is found whatever its case and with spaces
  // around the value. The others must fail Connect.
  const std::vector<Case> cases = {
      {"proper answer", [](const std::string& k) { return Upgrade(WebSocket::AcceptFor(k)); },
       true},
      {"header name in other case, spaces around the value",
       [](const std::string& k) {
         return "HTTP/1.1 101 OK\r\nsec-websocket-ACCEPT:   " + WebSocket::AcceptFor(k) +
                "  \r\n\r\n";
       },
       true},
      {"wrong accept value",
       [](const std::string&) { return Upgrade("AAAAAAAAAAAAAAAAAAAAAAAAAAA="); }, false},
      {"no accept header",
       [](const std::string&) { return std::string("HTTP/1.1 101 OK\r\n\r\n"); }, false},
      {"not an upgrade",
       [](const std::string& k) {
         return "HTTP/1.1 200 OK\r\nSec-WebSocket-Accept: " + WebSocket::AcceptFor(k) + "\r\n\r\n";
       },
       false},
      {"connection closed before an answer", [](const std::string&) { return std::string(); },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string request;
    Server server([&](SOCKET s, const std::string& r) {
      request = r;
      std::string answer = c.answer(KeyOf(r));
      // The first frame travels in the same packet as the answer.
      if (answer.empty())
        shutdown(s, SD_SEND);
      else
        SendAll(s, answer + Text("hello"));
    });
    WebSocket socket;
    // ASSERT stops the whole test at the first case that disagrees, not just this case.
    ASSERT_EQ(socket.Connect(server.port(), "/devtools/browser/x"), c.connects);
    if (!c.connects) continue;
    EXPECT_EQ(request.find("GET /devtools/browser/x HTTP/1.1\r\n"), 0u) << request;
    EXPECT_NE(request.find("\r\nSec-WebSocket-Version: 13\r\n"), std::string::npos) << request;
    std::string message;
    bool binary = true;
    // "hello" arrived in the same packet as the 101 answer; receiving it shows the client keeps
    // bytes read past the header.
    ASSERT_TRUE(socket.Receive(&message, &binary));
    EXPECT_EQ(message, "hello");
    EXPECT_FALSE(binary);
  }
}

TEST_F(WebSocketTest, MessagesOfEveryLengthFragmentsPingsAndClose) {
  // 300 needs the 16-bit length form and 70000 the 64-bit one.
  const std::string medium(300, 'm'), large(70000, 'L');
  ClientFrame pong, close;
  Server server([&](SOCKET s, const std::string& request) {
    SendAll(s, Upgrade(WebSocket::AcceptFor(KeyOf(request))));
    // A ping sits between the fragments of "abcdef"; the client must answer it and still join
    // "ab", "cd" and "ef" into one message. The empty text closes the list.
    SendAll(s, Text("short") + Text(medium) + Text(large) + Frame(0x82, std::string("\0\1", 2)) +
                   Text("ab", false) + Frame(0x89, "p1") + More("cd", false) + More("ef", true) +
                   Text(""));
    // The server reads the pong first, then sends a close frame with a two-byte payload and reads
    // the client's close in reply.
    ReadClientFrame(s, &pong);
    SendAll(s, Frame(0x88, "\x03\xe8"));
    ReadClientFrame(s, &close);
  });
  WebSocket socket;
  ASSERT_TRUE(socket.Connect(server.port(), "/"));
  struct Expected {
    std::string text;
    bool binary;
  };
  const std::vector<Expected> expected = {{"short", false},  {medium, false},
                                          {large, false},    {std::string("\0\1", 2), true},
                                          {"abcdef", false}, {"", false}};
  for (const Expected& e : expected) {
    std::string message;
    // binary starts at the opposite value, so the check shows Receive really sets it.
    bool binary = !e.binary;
    ASSERT_TRUE(socket.Receive(&message, &binary));
    EXPECT_EQ(message.size(), e.text.size());
    EXPECT_EQ(message, e.text);
    EXPECT_EQ(binary, e.binary);
  }
  std::string message;
  bool binary;
  EXPECT_FALSE(socket.Receive(&message, &binary)) << "the close frame ends the connection";
  socket.Close();
  server.Wait();
  // The pong echoes the ping's payload and is masked, as every client frame is.
  EXPECT_EQ(pong.opcode, 0xA);
  EXPECT_TRUE(pong.masked);
  EXPECT_EQ(pong.payload, "p1");
  EXPECT_EQ(close.opcode, 0x8);
  EXPECT_EQ(close.payload, "\x03\xe8");
}

TEST_F(WebSocketTest, ClientFramesAreMaskedAndCarryTheTextWhole) {
  // Sizes straddle each length-form boundary: 125/126 for 7 versus 16 bits, 65535/65536 for 16
  // versus 64 bits.
  const std::vector<size_t> sizes = {0, 1, 125, 126, 65535, 65536, 300000};
  std::vector<ClientFrame> received(sizes.size());
  Server server([&](SOCKET s, const std::string& request) {
    SendAll(s, Upgrade(WebSocket::AcceptFor(KeyOf(request))));
    // The script reads exactly one frame per size, then drains until the client ends.
    for (ClientFrame& f : received) ReadClientFrame(s, &f);
  });
  WebSocket socket;
  ASSERT_TRUE(socket.Connect(server.port(), "/"));
  std::vector<std::string> texts;
  for (size_t i = 0; i < sizes.size(); ++i) {
    std::string text(sizes[i], '\0');
    // Letters vary with both index and position, so lost or reordered bytes show; for i = 1 the
    // text starts "bip".
    for (size_t j = 0; j < text.size(); ++j) text[j] = static_cast<char>('a' + (j * 7 + i) % 26);
    texts.push_back(text);
    ASSERT_TRUE(socket.SendText(text));
  }
  // After Shutdown and Close the server's drain loop sees the end, so Wait returns with all frames
  // read.
  socket.Shutdown();
  socket.Close();
  server.Wait();
  for (size_t i = 0; i < sizes.size(); ++i) {
    SCOPED_TRACE(sizes[i]);
    EXPECT_EQ(received[i].opcode, 0x1);
    EXPECT_TRUE(received[i].masked);
    // Comparing inside EXPECT_TRUE keeps a failure from printing texts of up to 300000 characters.
    EXPECT_TRUE(received[i].payload == texts[i]);
  }
}

TEST_F(WebSocketTest, InterruptEndsAReceiveThatThePeerWouldLeaveWaiting) {
  // The peer neither sends nor closes: only the interrupt ends the wait.
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  Server server([&](SOCKET s, const std::string& request) {
    SendAll(s, Upgrade(WebSocket::AcceptFor(KeyOf(request))));
    WaitForSingleObject(release, 30000);
  });
  WebSocket socket;
  ASSERT_TRUE(socket.Connect(server.port(), "/"));
  std::atomic<bool> returned{false};
  bool received = true;
  std::thread reader([&] {
    std::string message;
    bool binary;
    received = socket.Receive(&message, &binary);
    returned = true;
  });
  // 300 ms gives the reader time to block in Receive before the interrupt.
  Sleep(300);
  EXPECT_FALSE(returned) << "the read ended without the interrupt";
  ULONGLONG asked = GetTickCount64();
  socket.Interrupt();
  reader.join();
  // Interrupt has to end the blocked read well within 5 s.
  EXPECT_LT(GetTickCount64() - asked, 5000u);
  EXPECT_FALSE(received);
  std::string message;
  bool binary;
  EXPECT_FALSE(socket.Receive(&message, &binary)) << "and every later read";
  socket.Close();
  // Released only after Close, so the script returns and its drain loop sees the connection
  // already ended.
  SetEvent(release);
  server.Wait();
  CloseHandle(release);
}

TEST_F(WebSocketTest, ABrokenStreamEndsTheConnectionAfterWhatCameBefore) {
  // Length form 127 with big-endian bytes 00 00 01 00 00 00 00 00 declares 2^40 bytes.
  const std::string too_long = std::string("\x81\x7f", 2) + std::string("\0\0\x01\0\0\0\0\0", 8);
  struct Case {
    const char* name;
    std::string bytes;
    bool then_end = false;
  };
  const std::vector<Case> cases = {
      {"masked server frame", std::string("\x81\x82\0\0\0\0ab", 8)},
      {"reserved opcode", Frame(0x83, "x")},
      {"reserved bit", Frame(0xC1, "x")},
      {"continuation without a start", More("x", true)},
      {"new message inside a fragmented one", Text("a", false) + Text("b")},
      {"control frame over 125 bytes", Frame(0x89, std::string(126, 'p'))},
      {"fragmented control frame", Frame(0x09, "p")},
      {"length of a terabyte", too_long},
      {"connection ends inside a frame", std::string("\x81\x64", 2) + "only ten b", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Server server([&](SOCKET s, const std::string& request) {
      // Each broken stream follows a valid "before" message that must still be delivered.
      SendAll(s, Upgrade(WebSocket::AcceptFor(KeyOf(request))) + Text("before") + c.bytes);
      // Here the header promises 0x64, that is 100, bytes but only 10 come before the stream ends.
      if (c.then_end) shutdown(s, SD_SEND);
    });
    WebSocket socket;
    ASSERT_TRUE(socket.Connect(server.port(), "/"));
    std::string message;
    bool binary;
    ASSERT_TRUE(socket.Receive(&message, &binary));
    EXPECT_EQ(message, "before");
    EXPECT_FALSE(socket.Receive(&message, &binary));
    // The second read checks that the failure sticks rather than resyncing on later bytes.
    EXPECT_FALSE(socket.Receive(&message, &binary)) << "and stays ended";
  }
}

}  // namespace
}  // namespace korvac::test
