// The reading of one protocol message of the engine, and the surrogate
// repair it may need: any text is read without a crash, the repair keeps
// the length and leaves no lone surrogate escape behind, and the fields the
// runtime reads from an event read without throwing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "protocol/protocol_message.h"

using namespace korvac::runtime;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::string repaired = text;
  ReplaceLoneSurrogates(&repaired);
  if (repaired.size() != text.size()) abort();
  std::string again = repaired;
  if (ReplaceLoneSurrogates(&again)) abort();  // nothing left to replace
  ProtocolMessage m = ProtocolMessage::Read(text);
  if (m.kind == ProtocolMessage::Kind::kEvent) {
    const Json& info = Field(m.params, "targetInfo");
    (void)Str(info, "targetId");
    (void)Int(m.params, "executionContextId");
    (void)Num(m.params, "timestamp");
    (void)Bool(m.params, "waitingForDebugger");
    (void)m.params.dump(-1, ' ', false, Json::error_handler_t::replace);
  }
  return 0;
}
