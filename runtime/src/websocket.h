#pragma once

#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace korvac::runtime {

// A WebSocket client on a plain TCP socket, for the engine's DevTools
// endpoint on the loopback interface. One thread receives; any thread may
// send. Frames go out whole with one send call each and no buffering, so a
// short command leaves at once.
class WebSocket {
 public:
  WebSocket() = default;
  ~WebSocket();
  WebSocket(const WebSocket&) = delete;
  WebSocket& operator=(const WebSocket&) = delete;

  // Connects to 127.0.0.1:port and upgrades the GET of `path`.
  bool Connect(int port, const std::string& path);

  // A whole message (fragments joined). Returns false when the connection
  // has ended: closed by the peer, broken, or by Shutdown().
  bool Receive(std::string* message, bool* binary);

  bool SendText(const std::string& text);
  // Sends a close frame and ends both directions. A blocked Receive returns
  // once the peer closes too; Interrupt() makes it return at once.
  void Shutdown();
  // From any thread: a Receive under way, and every later one, fails.
  void Interrupt();
  void Close();

  // The Sec-WebSocket-Accept answer to a handshake key.
  static std::string AcceptFor(const std::string& key);

  // Largest message accepted; a bigger one ends the connection.
  static constexpr unsigned long long kMaxMessage = 256ull << 20;

 private:
  enum class Frame { Incomplete, Ready, Bad };
  bool Fill(DWORD timeout_ms = INFINITE);
  Frame ParseFrame(size_t* header, unsigned long long* length);
  bool SendFrame(unsigned char opcode, const char* data, size_t size);
  bool ReadHandshake(const std::string& key);

  SOCKET socket_ = INVALID_SOCKET;
  // Reads are overlapped so that they can be given up: under Wine neither a
  // shutdown nor CancelSynchronousIo wakes a blocking recv.
  HANDLE read_done_ = nullptr;
  HANDLE interrupted_ = nullptr;
  std::atomic<bool> interrupted_flag_{false};  // read without a system call
  bool wsa_started_ = false;
  std::string buffer_;       // received bytes not yet taken; reader thread only
  std::vector<char> chunk_;  // what one read brings; reader thread only
  size_t offset_ = 0;
  std::mutex send_mutex_;
  unsigned long long mask_state_ = 0;  // guarded by send_mutex_
};

}  // namespace korvac::runtime
