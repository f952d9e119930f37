#pragma once

#include <string>

#include "protocol/json_util.h"

namespace korvac::runtime {

// One message of the engine, read: the answer to a command, an event, or
// something to be ignored. Plain C++, so that it can be fuzzed natively.
struct ProtocolMessage {
  enum class Kind {
    kResponse,     // id, result or error
    kEvent,        // method, params, session
    kMalformed,    // no JSON object
    kUnaddressed,  // an object with neither a numeric id nor a method name
  };
  Kind kind = Kind::kMalformed;
  int id = 0;
  Json result, error, params;
  std::string method, session;
  bool repaired = false;  // lone surrogates were replaced to read it

  static ProtocolMessage Read(const std::string& text);
};

// The engine writes a string holding half of a UTF-16 surrogate pair (a
// window name or a title cut in two, say) as a lone "\ud800" escape, which
// is no Unicode and which a strict JSON reader refuses, with the whole
// message. Replaces every such escape in JSON text by "\ufffd", in place
// (the lengths are equal); returns whether it replaced any.
bool ReplaceLoneSurrogates(std::string* text);

}  // namespace korvac::runtime
