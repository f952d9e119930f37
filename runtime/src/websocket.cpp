/*
 * Implements a WebSocket client over a TCP connection to the loopback address. Connect opens the
 * socket, sends the HTTP upgrade request with a random key and checks the server's accept value.
 * Receive then parses frames out of buffer_, where offset_ marks the first unconsumed byte,
 * calling Fill for more data, answering pings and closes, and joining fragments into one message.
 * Sends from any thread are serialized by send_mutex_. Interrupt, from another thread, ends a
 * pending Fill, and Close releases the socket, both events and the Winsock start-up.
 */
#include "websocket.h"

#include <bcrypt.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <cstring>

#include "base64.h"

namespace korvac::runtime {
namespace {

// The protocol's fixed suffix, hashed together with the client key to form the value the server
// must return in Sec-WebSocket-Accept.
constexpr char kAcceptGuid[] = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
// Once the buffered handshake passes this size without a blank line, the upgrade is abandoned.
constexpr size_t kMaxHandshake = 16 * 1024;
constexpr int kReadChunk = 256 * 1024;
constexpr DWORD kHandshakeTimeoutMs = 10000;

enum Opcode : unsigned char {
  kContinuation = 0x0,
  kText = 0x1,
  kBinary = 0x2,
  kClose = 0x8,
  kPing = 0x9,
  kPong = 0xA,
};

bool RandomBytes(void* out, ULONG size) {
  return BCRYPT_SUCCESS(
      BCryptGenRandom(nullptr, static_cast<PUCHAR>(out), size, BCRYPT_USE_SYSTEM_PREFERRED_RNG));
}

std::string Sha1(const std::string& data) {
  std::string digest;
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA1_ALGORITHM, nullptr, 0)))
    return digest;
  BCRYPT_HASH_HANDLE hash = nullptr;
  unsigned char out[20];
  if (BCRYPT_SUCCESS(BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0))) {
    if (BCRYPT_SUCCESS(BCryptHashData(hash,
                                      reinterpret_cast<PUCHAR>(const_cast<char*>(data.data())),
                                      static_cast<ULONG>(data.size()), 0)) &&
        BCRYPT_SUCCESS(BCryptFinishHash(hash, out, sizeof(out), 0)))
      digest.assign(reinterpret_cast<char*>(out), sizeof(out));
    BCryptDestroyHash(hash);
  }
  BCryptCloseAlgorithmProvider(algorithm, 0);
  return digest;
}

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string Trim(const std::string& s) {
  size_t begin = s.find_first_not_of(" \t");
  size_t end = s.find_last_not_of(" \t");
  return begin == std::string::npos ? std::string() : s.substr(begin, end - begin + 1);
}

}  // namespace

WebSocket::~WebSocket() { Close(); }

bool WebSocket::Connect(int port, const std::string& path) {
  Close();
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return false;
  wsa_started_ = true;
  // Both events are manual-reset. Once Interrupt signals interrupted_, it stays signalled for any
  // later wait until Close destroys it.
  read_done_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  interrupted_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  socket_ = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_OVERLAPPED);
  if (socket_ == INVALID_SOCKET || !read_done_ || !interrupted_) {
    Close();
    return false;
  }
  // Stops processes started later from inheriting the socket handle.
  SetHandleInformation(reinterpret_cast<HANDLE>(socket_), HANDLE_FLAG_INHERIT, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<u_short>(port));
  // Only the local host is ever contacted. The Host header below names the same address and port.
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    Close();
    return false;
  }
  // Protocol messages are small and each one waits for its answer.
  BOOL no_delay = TRUE;
  setsockopt(socket_, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&no_delay),
             sizeof(no_delay));
  unsigned char nonce[16];
  if (!RandomBytes(nonce, sizeof(nonce)) || !RandomBytes(&mask_state_, sizeof(mask_state_))) {
    Close();
    return false;
  }
  mask_state_ |= 1;  // xorshift must not start at zero
  std::string key = Base64Encode(std::string(reinterpret_cast<char*>(nonce), sizeof(nonce)));
  std::string request =
      "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
      "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + key +
      "\r\nSec-WebSocket-Version: 13\r\n\r\n";
  if (send(socket_, request.data(), static_cast<int>(request.size()), 0) !=
      static_cast<int>(request.size())) {
    Close();
    return false;
  }
  bool upgraded = ReadHandshake(key);
  if (!upgraded) Close();
  return upgraded;
}

bool WebSocket::ReadHandshake(const std::string& key) {
  size_t end;
  // Headers may arrive over several reads. The loop reads until a blank line ends them, giving up
  // on oversize, on a timeout or when the peer closes.
  while ((end = buffer_.find("\r\n\r\n")) == std::string::npos) {
    if (buffer_.size() > kMaxHandshake || !Fill(kHandshakeTimeoutMs)) return false;
  }
  // Keeping the last header's CRLF means every header line, the last included, ends with a CRLF,
  // which the line loop below needs.
  std::string head = buffer_.substr(0, end + 2);
  // Frame bytes that arrived in the same read as the headers stay in buffer_ for the first
  // Receive.
  offset_ = end + 4;
  size_t line_end = head.find("\r\n");
  std::string status = head.substr(0, line_end);
  // Only a "101" status on HTTP/1.1 counts as switching protocols. Any other response fails the
  // connect.
  if (status.compare(0, 9, "HTTP/1.1 ") != 0 || status.compare(9, 3, "101") != 0) return false;
  std::string accept;
  for (size_t pos = line_end + 2; pos < head.size();) {
    size_t next = head.find("\r\n", pos);
    std::string line = head.substr(pos, next - pos);
    pos = next + 2;
    size_t colon = line.find(':');
    // Header names match without regard to case or surrounding blanks. If the header repeats, the
    // last value wins.
    if (colon != std::string::npos && Lower(Trim(line.substr(0, colon))) == "sec-websocket-accept")
      accept = Trim(line.substr(colon + 1));
  }
  std::string expected = AcceptFor(key);
  // A failed hash gives an empty expected value, which is rejected even if the server also sent an
  // empty header.
  return !expected.empty() && accept == expected;
}

std::string WebSocket::AcceptFor(const std::string& key) {
  std::string digest = Sha1(key + kAcceptGuid);
  return digest.empty() ? std::string() : Base64Encode(digest);
}

bool WebSocket::Fill(DWORD timeout_ms) {
  // When everything buffered has been consumed, the buffer is emptied for free. Otherwise it is
  // compacted only past 1 MiB of consumed bytes, so partial frames keep their place without
  // copying on every read.
  if (offset_ == buffer_.size()) {
    buffer_.clear();
    offset_ = 0;
  } else if (offset_ > (1u << 20)) {
    buffer_.erase(0, offset_);
    offset_ = 0;
  }
  // Checked before a read starts, so an Interrupt that happens between waits still stops the next
  // Fill.
  if (interrupted_flag_) return false;
  chunk_.resize(kReadChunk);
  WSABUF chunk = {static_cast<ULONG>(chunk_.size()), chunk_.data()};
  OVERLAPPED overlapped = {};
  overlapped.hEvent = read_done_;
  DWORD got = 0, flags = 0;
  bool ok = WSARecv(socket_, &chunk, 1, &got, &flags, &overlapped, nullptr) == 0;
  if (!ok && WSAGetLastError() == WSA_IO_PENDING) {
    HANDLE events[] = {read_done_, interrupted_};
    // A timeout, a signalled interrupted_ or a failed wait cancels the pending read. The default
    // infinite timeout waits only for data or an interrupt.
    if (WaitForMultipleObjects(2, events, FALSE, timeout_ms) != WAIT_OBJECT_0)
      CancelIoEx(reinterpret_cast<HANDLE>(socket_), &overlapped);
    // Waits for the read, or its cancellation, to be over: the chunk is the
    // read's until then.
    ok = WSAGetOverlappedResult(socket_, &overlapped, &got, TRUE, &flags) != FALSE;
  }
  // A read of zero bytes means the peer closed the connection; a cancelled read fails. Both end
  // the caller's loop.
  if (!ok || got == 0) return false;
  buffer_.append(chunk_.data(), got);
  return true;
}

WebSocket::Frame WebSocket::ParseFrame(size_t* header, unsigned long long* length) {
  size_t available = buffer_.size() - offset_;
  // Returns Incomplete until the header and the whole payload are buffered. *header and *length
  // are set only for a frame whose sizes are known.
  if (available < 2) return Frame::Incomplete;
  const auto* p = reinterpret_cast<const unsigned char*>(buffer_.data() + offset_);
  unsigned char opcode = p[0] & 0x0F;
  bool fin = (p[0] & 0x80) != 0;
  // The server never masks its frames and no extension was agreed on.
  if ((p[1] & 0x80) || (p[0] & 0x70)) return Frame::Bad;
  unsigned long long size = p[1] & 0x7F;
  size_t used = 2;
  if (size == 126) {
    if (available < 4) return Frame::Incomplete;
    // A 126 marker means a 16-bit length follows. Bytes 0x01 0x00 give 256, with a 4-byte header.
    size = (p[2] << 8) | p[3];
    used = 4;
  } else if (size == 127) {
    if (available < 10) return Frame::Incomplete;
    size = 0;
    // A 127 marker means a 64-bit big-endian length follows, with a 10-byte header.
    for (int i = 2; i < 10; ++i) size = (size << 8) | p[i];
    used = 10;
  }
  if (size > kMaxMessage) return Frame::Bad;
  // Close, ping and pong frames have the 0x8 bit set in their opcode. They may carry at most 125
  // bytes and must not be fragmented.
  if ((opcode & 0x8) && (size > 125 || !fin)) return Frame::Bad;
  *header = used;
  *length = size;
  return available - used < size ? Frame::Incomplete : Frame::Ready;
}

bool WebSocket::Receive(std::string* message, bool* binary) {
  message->clear();
  *binary = false;
  bool in_message = false;
  for (;;) {
    if (socket_ == INVALID_SOCKET) return false;
    size_t header = 0;
    unsigned long long length = 0;
    Frame frame = ParseFrame(&header, &length);
    if (frame == Frame::Bad) {
      Shutdown();
      return false;
    }
    if (frame == Frame::Incomplete) {
      if (!Fill()) return false;
      continue;
    }
    unsigned char first = static_cast<unsigned char>(buffer_[offset_]);
    unsigned char opcode = first & 0x0F;
    bool fin = (first & 0x80) != 0;
    const char* payload = buffer_.data() + offset_ + header;
    size_t size = static_cast<size_t>(length);
    // The frame is consumed before it is handled. payload stays valid because SendFrame never
    // touches buffer_, and it is copied out before the next Fill can move buffer_.
    offset_ += header + size;
    switch (opcode) {
      case kPing:
        // Pings are answered with a pong carrying the same payload, and the loop keeps waiting.
        // Control frames may arrive between the fragments of a message without disturbing it.
        SendFrame(kPong, payload, size);
        continue;
      case kPong:
        continue;
      case kClose:
        // Only the two-byte status code, if any, is echoed back. The socket is then shut down but
        // stays open until Close.
        SendFrame(kClose, payload, std::min<size_t>(size, 2));
        shutdown(socket_, SD_BOTH);
        return false;
      case kText:
      case kBinary:
        // A new data frame while a fragmented message is still open breaks the sequence and falls
        // to the shutdown below.
        if (in_message) break;
        in_message = true;
        *binary = opcode == kBinary;
        message->assign(payload, size);
        if (fin) return true;
        continue;
      case kContinuation:
        // A continuation with no message open, or one that would push the joined message past
        // kMaxMessage, is refused.
        if (!in_message || message->size() + size > kMaxMessage) break;
        message->append(payload, size);
        if (fin) return true;
        continue;
    }
    // A reserved opcode or a broken fragment sequence: the stream cannot be
    // trusted any further.
    Shutdown();
    return false;
  }
}

bool WebSocket::SendFrame(unsigned char opcode, const char* data, size_t size) {
  std::lock_guard<std::mutex> lock(send_mutex_);
  if (socket_ == INVALID_SOCKET) return false;
  std::string frame;
  // Reserves the most header space: 2 bytes, plus 8 for the longest length, plus 4 for the mask.
  frame.reserve(size + 14);
  frame += static_cast<char>(0x80 | opcode);
  // The 0x80 bit in the second byte marks the frame as masked. A 300-byte payload uses the 16-bit
  // form: 0xFE, 0x01, 0x2C.
  if (size < 126) {
    frame += static_cast<char>(0x80 | size);
  } else if (size <= 0xFFFF) {
    frame += static_cast<char>(0x80 | 126);
    frame += static_cast<char>(size >> 8);
    frame += static_cast<char>(size & 0xFF);
  } else {
    frame += static_cast<char>(0x80 | 127);
    for (int shift = 56; shift >= 0; shift -= 8)
      frame += static_cast<char>((static_cast<unsigned long long>(size) >> shift) & 0xFF);
  }
  // Client frames are masked; a cheap generator seeded from the system's
  // random source is enough for a connection that never leaves the host.
  mask_state_ ^= mask_state_ << 13;
  mask_state_ ^= mask_state_ >> 7;
  mask_state_ ^= mask_state_ << 17;
  unsigned char mask[4];
  // The mask is the first four bytes of the generator's new state, which changes for each frame.
  memcpy(mask, &mask_state_, sizeof(mask));
  frame.append(reinterpret_cast<char*>(mask), sizeof(mask));
  size_t start = frame.size();
  frame.append(data, size);
  for (size_t i = 0; i < size; ++i)
    frame[start + i] = static_cast<char>(frame[start + i] ^ mask[i & 3]);
  for (size_t sent = 0; sent < frame.size();) {
    // Each send is capped at 1 GiB so the count fits the int it takes. Partial sends continue from
    // where they stopped.
    int n = send(socket_, frame.data() + sent,
                 static_cast<int>(std::min<size_t>(frame.size() - sent, 1 << 30)), 0);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

bool WebSocket::SendText(const std::string& text) {
  return SendFrame(kText, text.data(), text.size());
}

void WebSocket::Shutdown() {
  if (socket_ == INVALID_SOCKET) return;
  // Status 1000, sent big-endian, is the protocol's normal-closure code.
  const char status[2] = {static_cast<char>(1000 >> 8), static_cast<char>(1000 & 0xFF)};
  SendFrame(kClose, status, sizeof(status));
  shutdown(socket_, SD_BOTH);
}

void WebSocket::Interrupt() {
  // The flag makes a Fill that has not started yet return at once. The event ends a wait that is
  // already in progress.
  interrupted_flag_ = true;
  if (interrupted_) SetEvent(interrupted_);
}

void WebSocket::Close() {
  {
    // Taken so the socket is never closed while another thread is inside SendFrame.
    std::lock_guard<std::mutex> lock(send_mutex_);
    if (socket_ != INVALID_SOCKET) closesocket(socket_);
    socket_ = INVALID_SOCKET;
  }
  buffer_.clear();
  offset_ = 0;
  interrupted_flag_ = false;
  for (HANDLE* h : {&read_done_, &interrupted_}) {
    if (*h) CloseHandle(*h);
    *h = nullptr;
  }
  // Winsock cleanup runs only when this object's own start-up succeeded, keeping the two calls
  // paired.
  if (wsa_started_) WSACleanup();
  wsa_started_ = false;
}

}  // namespace korvac::runtime
