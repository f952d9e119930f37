#pragma once

// Byte-level helpers for narrow text in the ANSI code page, shared by the
// markup parsers. They build without Windows: there the code page is taken
// to be 936, the code page of the target systems.
namespace SkinUI {

// True for the first byte of a double-byte character.
bool IsLeadByte(unsigned char byte);

// The character after the one at `text`: a lead byte and its trail byte are
// stepped over together, but never past the terminating NUL.
inline const char* NextChar(const char* text) {
  if (*text == '\0') return text;
  if (IsLeadByte(static_cast<unsigned char>(*text)) && text[1] != '\0') return text + 2;
  return text + 1;
}
inline char* NextChar(char* text) {
  return const_cast<char*>(NextChar(static_cast<const char*>(text)));
}

// Markup whitespace: any byte from 1 to 32.
inline bool IsMarkupSpace(char c) {
  return static_cast<unsigned char>(c) >= 1 && static_cast<unsigned char>(c) <= 32;
}

}  // namespace SkinUI
