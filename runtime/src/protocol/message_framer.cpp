#include "protocol/message_framer.h"

#include <cstring>
#include <new>

namespace korvac::runtime {

void MessageFramer::Append(const char* data, size_t size) {
  while (size > 0) {
    const char* nul = static_cast<const char*>(memchr(data, '\0', size));
    size_t length = nul ? static_cast<size_t>(nul - data) : size;  // of this message, here
    size_t used = nul ? length + 1 : size;
    if (skipping_) {
      skipping_ = !nul;
    } else {
      // Taken messages leave the front before the buffer grows, so it holds
      // little more than the messages not yet taken.
      if (offset_ > 0 && (offset_ == buffer_.size() || offset_ >= (1u << 20))) {
        buffer_.erase(0, offset_);
        tail_ -= offset_;
        offset_ = 0;
      }
      bool fits = buffer_.size() - tail_ + length <= limit_;
      if (fits) {
        try {
          buffer_.append(data, used);
        } catch (const std::bad_alloc&) {
          fits = false;
        }
      }
      if (!fits) {
        // What came of the message goes; the rest, up to its NUL, is skipped.
        buffer_.resize(tail_);
        ++skipped_;
        skipping_ = !nul;
      } else if (nul) {
        tail_ = buffer_.size();
      }
    }
    data += used;
    size -= used;
  }
}

bool MessageFramer::Next(std::string* message) {
  while (offset_ != tail_) {
    // Every message before tail_ ends with its NUL.
    const char* start = buffer_.data() + offset_;
    size_t length = strlen(start);
    offset_ += length + 1;
    try {
      message->assign(start, length);
      return true;
    } catch (const std::bad_alloc&) {
      message->clear();
      ++skipped_;
    }
  }
  return false;
}

}  // namespace korvac::runtime
