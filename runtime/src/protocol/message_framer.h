#pragma once

#include <cstddef>
#include <string>

namespace korvac::runtime {

// Splits the engine's DevTools pipe stream into its messages: each message
// is a JSON text followed by a NUL byte. Plain C++ so that it can be fuzzed
// natively. A message longer than the limit is skipped up to its NUL, and so
// is one whose memory cannot be had: the stream stays in step and the
// messages after it still arrive.
class MessageFramer {
 public:
  // The engine's own pipe handler takes messages of up to 256 MiB.
  static constexpr size_t kDefaultLimit = 256u << 20;

  explicit MessageFramer(size_t limit = kDefaultLimit) : limit_(limit) {}

  // Appends received bytes; never throws.
  void Append(const char* data, size_t size);
  // Takes the next complete message into *message; false when none is
  // complete yet.
  bool Next(std::string* message);
  // Messages skipped so far (too long, or no memory for them).
  size_t skipped() const { return skipped_; }

 private:
  size_t limit_;
  std::string buffer_;  // received bytes not yet taken
  size_t offset_ = 0;   // where the next message starts in buffer_
  size_t tail_ = 0;     // where the message still in the making starts
  bool skipping_ = false;
  size_t skipped_ = 0;
};

}  // namespace korvac::runtime
