#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Readers of the value syntax that skin attributes share: number lists,
// colours, booleans and attribute lists. Plain C++, no Windows.
namespace SkinUI {

// Every number read from a skin is kept within this range, so that sums and
// differences of coordinates cannot overflow.
constexpr int kMaxSkinNumber = 32767;

// Reads up to `count` decimal numbers, each separated from the next by
// exactly one character of any kind ("1,2,3,4", "1 2 3 4"). Numbers that
// the text does not hold are 0; the reader never steps past the end.
// Returns how many numbers the text held.
int ParseNumberList(const char* text, int* numbers, int count);

// One decimal number with an optional sign and leading whitespace; 0 when
// the text holds none. Clamped to +-kMaxSkinNumber.
int ParseNumber(const char* text);

// A colour 0xAARRGGBB written in hexadecimal with an optional '#'. With
// `skip_spaces`, leading spaces are passed over first. Text that is no
// number gives 0 (no colour).
uint32_t ParseColor(const char* text, bool skip_spaces = false);

// The only true value is the exact text "true".
inline bool ParseBool(const char* text) {
  return text[0] == 't' && text[1] == 'r' && text[2] == 'u' && text[3] == 'e' && text[4] == '\0';
}

// Walks an attribute list (name="value" name="value"), calling `apply` for
// each pair as soon as it is read. A malformed pair, or anything but exactly
// one space after a closing quote, ends the list.
void ForEachListAttribute(const std::string& list,
                          const std::function<void(const char* name, const char* value)>& apply);

}  // namespace SkinUI
