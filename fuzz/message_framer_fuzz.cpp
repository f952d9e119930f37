// The engine pipe's framing: the input is a stream cut into reads at points
// the input chooses, under a small size limit; every message taken must be
// a whole message of the stream within the limit, and is read as a protocol
// message.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "protocol/message_framer.h"
#include "protocol/protocol_message.h"

using korvac::runtime::MessageFramer;
using korvac::runtime::ProtocolMessage;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  size_t limit = data[0] % 64 + 1;
  size_t step = data[1] % 16 + 1;
  std::string stream(reinterpret_cast<const char*>(data) + 2, size - 2);
  // What the framer must give: every NUL-ended piece within the limit.
  std::vector<std::string> expected;
  size_t start = 0;
  for (size_t nul; (nul = stream.find('\0', start)) != std::string::npos; start = nul + 1)
    if (nul - start <= limit) expected.push_back(stream.substr(start, nul - start));
  MessageFramer framer(limit);
  std::vector<std::string> got;
  std::string message;
  for (size_t at = 0; at < stream.size(); at += step) {
    size_t n = stream.size() - at < step ? stream.size() - at : step;
    framer.Append(stream.data() + at, n);
    while (framer.Next(&message)) {
      ProtocolMessage::Read(message);
      got.push_back(message);
    }
  }
  if (got != expected) abort();
  return 0;
}
