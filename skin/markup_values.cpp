#include "skin/markup_values.h"

#include "skin/markup_text.h"

namespace SkinUI {
namespace {

// Reads one decimal number at `text` the way strtol does (whitespace, sign,
// digits), saturating instead of overflowing. `end` is left where the
// reading stopped; it is `text` itself when there was no number.
int ReadNumber(const char* text, const char** end) {
  const char* p = text;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (*p < '0' || *p > '9') {
    *end = text;
    return 0;
  }
  long long value = 0;
  while (*p >= '0' && *p <= '9') {
    if (value <= kMaxSkinNumber) value = value * 10 + (*p - '0');
    ++p;
  }
  *end = p;
  if (value > kMaxSkinNumber) value = kMaxSkinNumber;
  return static_cast<int>(negative ? -value : value);
}

}  // namespace

int ParseNumber(const char* text) {
  const char* end;
  return ReadNumber(text, &end);
}

int ParseNumberList(const char* text, int* numbers, int count) {
  int found = 0;
  const char* p = text;
  for (int i = 0; i < count; ++i) numbers[i] = 0;
  for (int i = 0; i < count; ++i) {
    if (i > 0) {
      // Exactly one separator, of any kind; a double-byte character counts
      // as one. At the end of the text there is nothing more to read.
      if (*p == '\0') break;
      p = NextChar(p);
    }
    const char* end;
    numbers[i] = ReadNumber(p, &end);
    if (end != p) ++found;
    p = end;
  }
  return found;
}

uint32_t ParseColor(const char* text, bool skip_spaces) {
  const char* p = text;
  if (skip_spaces) {
    while (*p == ' ') ++p;
  }
  if (*p == '#') ++p;
  // As strtoul with base 16: leading whitespace, an optional "0x", and the
  // largest value on overflow.
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) p += 2;
  uint64_t value = 0;
  for (;; ++p) {
    int digit;
    if (*p >= '0' && *p <= '9') digit = *p - '0';
    else if (*p >= 'a' && *p <= 'f') digit = *p - 'a' + 10;
    else if (*p >= 'A' && *p <= 'F') digit = *p - 'A' + 10;
    else break;
    value = value * 16 + static_cast<uint64_t>(digit);
    if (value > 0xFFFFFFFFu) value = 0x1FFFFFFFFull;  // stays saturated
  }
  return value > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(value);
}

void ForEachListAttribute(const std::string& list,
                          const std::function<void(const char* name, const char* value)>& apply) {
  // The list is copied first: applying a pair may change the string that
  // the caller passed (a default list of the same host, for example).
  const std::string text = list;
  const char* p = text.c_str();
  std::string name;
  std::string value;
  while (*p != '\0') {
    name.clear();
    value.clear();
    while (*p != '\0' && *p != '=') {
      const char* next = NextChar(p);
      name.append(p, next);
      p = next;
    }
    if (*p != '=') return;
    ++p;
    if (*p != '"') return;
    ++p;
    while (*p != '\0' && *p != '"') {
      const char* next = NextChar(p);
      value.append(p, next);
      p = next;
    }
    if (*p != '"') return;
    ++p;
    apply(name.c_str(), value.c_str());
    if (*p != ' ') return;
    ++p;
  }
}

}  // namespace SkinUI
