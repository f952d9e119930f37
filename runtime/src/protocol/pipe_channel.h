#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "common/unique_socket.h"
#include "protocol/message_framer.h"

namespace korvac::runtime {

// The runtime's end of the engine's DevTools pipe: JSON messages, each
// followed by a NUL byte, in both directions. Nothing else on the machine
// can reach it: only the runtime and the engine it started hold the pipe,
// and no name leads to it once both have their ends (see EngineProcess).
// One thread receives; any thread may send.
class PipeChannel {
 public:
  PipeChannel() = default;
  ~PipeChannel();
  PipeChannel(const PipeChannel&) = delete;
  PipeChannel& operator=(const PipeChannel&) = delete;

  // Each takes over the ends, also when it fails. Two pipe handles opened
  // for overlapped I/O, or one connected socket for both directions:
  bool OpenPipes(HANDLE read, HANDLE write);
  bool OpenSocket(SOCKET socket);
  // Two handles opened for synchronous I/O, which Wine does for host pipes
  // in the process itself, where each read or write of a socket, and each
  // overlapped one that waits, is a round trip through its server. A
  // waiting read of such a handle cannot be given up, so `hang_up` must end
  // the stream from the far side (the engine goes and its end closes);
  // Interrupt calls it, from the interrupting thread.
  bool OpenSynchronous(HANDLE read, HANDLE write, std::function<void()> hang_up);
  bool is_open() const { return pipe_in_ || socket_; }

  // A whole message. Returns false when the stream has ended: closed by the
  // engine, broken, or interrupted.
  bool Receive(std::string* message);
  bool Send(const std::string& text);
  // From any thread: a Receive under way, and every later one, fails.
  void Interrupt();
  void Close();

  // Messages dropped for their size or for want of memory.
  size_t skipped() const { return framer_.skipped(); }

 private:
  bool Prepare();
  bool Fill();
  bool Write(const char* data, size_t size);
  // The handle reads are made on, for either kind of end.
  HANDLE ReadHandle() const;

  // Either both pipe ends or the socket.
  UniqueFileHandle pipe_in_;
  UniqueFileHandle pipe_out_;
  UniqueSocket socket_;
  // Set for ends opened by OpenSynchronous, before the reader starts.
  std::function<void()> hang_up_;
  // Reads of the other kinds are overlapped so that they can be given up:
  // under Wine neither a shutdown nor CancelSynchronousIo wakes a blocking
  // read.
  UniqueHandle read_done_;
  UniqueHandle write_done_;
  UniqueHandle interrupted_;
  std::atomic<bool> interrupted_flag_{false};  // read without a system call
  MessageFramer framer_;     // reader thread only
  std::vector<char> chunk_;  // what one read brings; reader thread only
  std::mutex send_mutex_;
};

}  // namespace korvac::runtime
