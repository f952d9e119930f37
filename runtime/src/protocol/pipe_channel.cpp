/*
 * Carries NUL-terminated messages over the engine's pipe ends or socket. Receive takes complete
 * messages from the framer, and when none is ready Fill reads one chunk into it. Overlapped reads
 * wait on both the read event and the interrupt event; on synchronous ends only hang_up_ can end a
 * blocking read. Each Open closes the previous ends before taking the new ones, and Prepare then
 * makes the events.
 */
#include "protocol/pipe_channel.h"

#include <algorithm>

namespace korvac::runtime {
namespace {

// As much as the engine's pipe holds under Wine (see EngineProcess).
constexpr DWORD kReadChunk = 1024 * 1024;
// A message this short goes out with its NUL in one write.
constexpr size_t kJoinBelow = 64 * 1024;

}  // namespace

PipeChannel::~PipeChannel() { Close(); }

bool PipeChannel::Prepare() {
  // Manual-reset events: once interrupted_ is set it stays set, so every later wait in Fill
  // returns at once.
  read_done_.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  write_done_.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  interrupted_.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  chunk_.resize(kReadChunk);
  if (read_done_ && write_done_ && interrupted_) return true;
  Close();
  return false;
}

bool PipeChannel::OpenPipes(HANDLE read, HANDLE write) {
  Close();
  pipe_in_.reset(read);
  pipe_out_.reset(write);
  if (pipe_in_ && pipe_out_) return Prepare();
  Close();
  return false;
}

bool PipeChannel::OpenSocket(SOCKET socket) {
  Close();
  socket_.reset(socket);
  return socket_ && Prepare();
}

bool PipeChannel::OpenSynchronous(HANDLE read, HANDLE write, std::function<void()> hang_up) {
  if (!OpenPipes(read, write)) return false;
  hang_up_ = std::move(hang_up);
  return true;
}

HANDLE PipeChannel::ReadHandle() const {
  return socket_ ? reinterpret_cast<HANDLE>(socket_.get()) : pipe_in_.get();
}

bool PipeChannel::Fill() {
  // The flag is checked first, so a Receive after Interrupt fails without starting a read.
  if (interrupted_flag_ || !is_open()) return false;
  OVERLAPPED overlapped = {};
  overlapped.hEvent = read_done_.get();
  DWORD got = 0, flags = 0;
  bool ok;
  if (hang_up_) {
    // A blocking read returns once hang_up_ has ended the far side; bytes that arrive after an
    // interrupt are dropped, not framed.
    if (!ReadFile(pipe_in_.get(), chunk_.data(), static_cast<DWORD>(chunk_.size()), &got,
                  nullptr) ||
        got == 0 || interrupted_flag_)
      return false;
    framer_.Append(chunk_.data(), got);
    return true;
  }
  if (socket_) {
    WSABUF buffer = {static_cast<ULONG>(chunk_.size()), chunk_.data()};
    ok = WSARecv(socket_.get(), &buffer, 1, &got, &flags, &overlapped, nullptr) == 0;
    if (!ok && WSAGetLastError() != WSA_IO_PENDING) return false;
  } else {
    ok = ReadFile(pipe_in_.get(), chunk_.data(), static_cast<DWORD>(chunk_.size()), &got,
                  &overlapped);
    if (!ok && GetLastError() != ERROR_IO_PENDING) return false;
  }
  if (!ok) {
    HANDLE events[] = {read_done_.get(), interrupted_.get()};
    // Any outcome other than the read's event, whether the interrupt or a failed wait, cancels the
    // read.
    if (WaitForMultipleObjects(2, events, FALSE, INFINITE) != WAIT_OBJECT_0)
      CancelIoEx(ReadHandle(), &overlapped);
    // Waits for the read, or its cancellation, to be over: the chunk is the
    // read's until then.
    ok = socket_ ? WSAGetOverlappedResult(socket_.get(), &overlapped, &got, TRUE, &flags) != FALSE
                 : GetOverlappedResult(pipe_in_.get(), &overlapped, &got, TRUE) != FALSE;
  }
  // Zero bytes means the far end has closed the stream.
  if (!ok || got == 0) return false;
  framer_.Append(chunk_.data(), got);
  return true;
}

bool PipeChannel::Receive(std::string* message) {
  for (;;) {
    if (framer_.Next(message)) return true;
    if (!Fill()) return false;
  }
}

bool PipeChannel::Write(const char* data, size_t size) {
  while (size > 0) {
    // Pieces of at most 1 GiB keep the count within both DWORD and the int that send takes.
    DWORD piece = static_cast<DWORD>(std::min<size_t>(size, 1u << 30));
    DWORD done = 0;
    if (socket_) {
      int n = send(socket_.get(), data, static_cast<int>(piece), 0);
      if (n <= 0) return false;
      done = static_cast<DWORD>(n);
    } else if (hang_up_) {
      if (!WriteFile(pipe_out_.get(), data, piece, &done, nullptr) || done == 0) return false;
    } else {
      OVERLAPPED overlapped = {};
      overlapped.hEvent = write_done_.get();
      if (!WriteFile(pipe_out_.get(), data, piece, &done, &overlapped) &&
          (GetLastError() != ERROR_IO_PENDING ||
           !GetOverlappedResult(pipe_out_.get(), &overlapped, &done, TRUE)))
        return false;
      // A write that reports zero bytes would make the loop spin forever, so it ends the stream
      // instead.
      if (done == 0) return false;
    }
    data += done;
    size -= done;
  }
  return true;
}

bool PipeChannel::Send(const std::string& text) {
  std::lock_guard<std::mutex> lock(send_mutex_);
  if (!is_open()) return false;
  // Longer text is not copied: the text and then its NUL go out in two writes under the same lock,
  // so no other sender's bytes come between them.
  if (text.size() < kJoinBelow) {
    std::string message = text;
    message += '\0';
    return Write(message.data(), message.size());
  }
  return Write(text.data(), text.size()) && Write("", 1);
}

void PipeChannel::Interrupt() {
  interrupted_flag_ = true;
  if (interrupted_) SetEvent(interrupted_.get());
  if (hang_up_) hang_up_();
}

void PipeChannel::Close() {
  {
    // Handles are reset under send_mutex_ so that a Send on another thread never writes to a
    // handle being closed.
    std::lock_guard<std::mutex> lock(send_mutex_);
    socket_.reset();
    pipe_in_.reset();
    pipe_out_.reset();
  }
  hang_up_ = nullptr;
  // Clearing the flag lets a reopened channel read again.
  interrupted_flag_ = false;
  read_done_.reset();
  write_done_.reset();
  interrupted_.reset();
  // A fresh framer drops any partial message of the old stream and sets the skipped count back to
  // zero.
  framer_ = MessageFramer();
}

}  // namespace korvac::runtime
