#include "protocol/protocol_message.h"

#include <climits>

namespace korvac::runtime {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The code unit of a "\uXXXX" escape at text[at], or -1.
long EscapedUnit(const std::string& text, size_t at) {
  if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return -1;
  long unit = 0;
  for (size_t i = at + 2; i < at + 6; ++i) {
    int v = HexValue(text[i]);
    if (v < 0) return -1;
    unit = unit * 16 + v;
  }
  return unit;
}

// Moves a member out of a message that is read once; null when missing.
Json Take(Json& message, const char* key) {
  auto it = message.find(key);
  return it == message.end() ? Json() : std::move(*it);
}

bool IsHigh(long unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLow(long unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

bool ReplaceLoneSurrogates(std::string* text) {
  std::string& s = *text;
  bool replaced = false;
  // Outside strings valid JSON has no backslash, so every backslash starts
  // an escape and "\\" is read as one whole.
  for (size_t i = s.find('\\'); i != std::string::npos; i = s.find('\\', i)) {
    long unit = EscapedUnit(s, i);
    if (unit < 0) {
      i += 2;
      continue;
    }
    // A high unit directly followed by a low one is a valid pair, so both escapes, twelve
    // characters in all, are kept.
    if (IsHigh(unit) && IsLow(EscapedUnit(s, i + 6))) {
      i += 12;
      continue;
    }
    if (IsHigh(unit) || IsLow(unit)) {
      // Only the four hex digits change, so the string's length and every later index stay the
      // same.
      s.replace(i + 2, 4, "fffd");
      replaced = true;
    }
    i += 6;
  }
  return replaced;
}

ProtocolMessage ProtocolMessage::Read(const std::string& text) {
  ProtocolMessage m;
  Json message = Parse(text);
  if (message.is_discarded() && text.find("\\u") != std::string::npos) {
    std::string repaired = text;
    if (ReplaceLoneSurrogates(&repaired)) {
      message = Parse(repaired);
      m.repaired = true;
    }
  }
  if (message.is_discarded() || !message.is_object()) return m;
  const Json& id = Field(message, "id");
  // An id that is not an integer, or lies outside int range, does not make a response; 2147483648,
  // for example, fails the unsigned check.
  bool int_id = id.is_number_unsigned() ? id.get<unsigned long long>() <= INT_MAX
                : id.is_number_integer()
                    ? id.get<long long>() >= INT_MIN && id.get<long long>() <= INT_MAX
                    : false;
  if (int_id) {
    m.kind = Kind::kResponse;
    m.id = static_cast<int>(id.get<long long>());
    m.result = Take(message, "result");
    m.error = Take(message, "error");
    return m;
  }
  m.method = Str(message, "method");
  if (m.method.empty()) {
    m.kind = Kind::kUnaddressed;
    return m;
  }
  m.kind = Kind::kEvent;
  m.params = Take(message, "params");
  m.session = Str(message, "sessionId");
  return m;
}

}  // namespace korvac::runtime
