/*
 * Converts bytes to and from base64 text: encoding writes the standard alphabet with '=' padding,
 * and decoding fills either a string or a byte vector.
 */
#pragma once

#include <string>

namespace korvac::runtime {

inline std::string Base64Encode(const std::string& in) {
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Four characters for each started group of three bytes; for example, 5 bytes reserve (7 / 3) *
  // 4 = 8.
  out.reserve((in.size() + 2) / 3 * 4);
  size_t i = 0;
  // Written as i + 2 < size rather than i < size - 2, so a 0- or 1-byte input cannot wrap the
  // unsigned subtraction; only whole triples are taken here.
  for (; i + 2 < in.size(); i += 3) {
    unsigned v = (static_cast<unsigned char>(in[i]) << 16) |
                 (static_cast<unsigned char>(in[i + 1]) << 8) |
                 static_cast<unsigned char>(in[i + 2]);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  // One byte left gives two characters and "==" ("M" gives "TQ=="); two bytes give three
  // characters and one '='.
  if (i < in.size()) {
    unsigned v = static_cast<unsigned char>(in[i]) << 16;
    if (i + 1 < in.size()) v |= static_cast<unsigned char>(in[i + 1]) << 8;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += i + 1 < in.size() ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// Standard or URL-safe alphabet, padding and line breaks skipped; false on
// any other character. `Bytes` is a string or a vector of bytes.
template <typename Bytes>
bool Base64Decode(const std::string& in, Bytes* out) {
  out->clear();
  // Only an estimate: skipped padding and line breaks mean the output may be shorter.
  out->reserve(in.size() / 4 * 3);
  unsigned int acc = 0;
  int bits = 0;
  for (unsigned char c : in) {
    if (c == '=' || c == '\n' || c == '\r') continue;
    int v = c >= 'A' && c <= 'Z'   ? c - 'A'
            : c >= 'a' && c <= 'z' ? c - 'a' + 26
            : c >= '0' && c <= '9' ? c - '0' + 52
            : c == '+' || c == '-' ? 62
            : c == '/' || c == '_' ? 63
                                   : -1;
    if (v < 0) return false;
    // Bits above the byte being taken shift out harmlessly; fewer than 8 bits left at the end are
    // the encoder's zero fill and are dropped.
    acc = (acc << 6) | static_cast<unsigned>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out->push_back(static_cast<typename Bytes::value_type>((acc >> bits) & 0xFF));
    }
  }
  return true;
}

}  // namespace korvac::runtime
