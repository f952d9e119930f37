#include "browser/frame_decoder.h"

#include <climits>

#include "stb_image.h"

namespace korvac::runtime {
namespace {

constexpr int kMaxSide = 16384;

int Base64Value(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+' || c == '-') return 62;
  if (c == '/' || c == '_') return 63;
  return -1;
}

}  // namespace

bool FrameDecoder::Base64Decode(const std::string& in, std::vector<uint8_t>* out) {
  out->clear();
  out->reserve(in.size() / 4 * 3);
  unsigned int acc = 0;
  int bits = 0;
  for (unsigned char c : in) {
    if (c == '=' || c == '\n' || c == '\r') continue;
    int v = Base64Value(c);
    if (v < 0) return false;
    acc = (acc << 6) | static_cast<unsigned>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out->push_back(static_cast<uint8_t>((acc >> bits) & 0xFF));
    }
  }
  return true;
}

bool FrameDecoder::Decode(const std::string& base64, Picture* out) {
  std::vector<uint8_t> bytes;
  if (!Base64Decode(base64, &bytes) || bytes.empty() || bytes.size() > INT_MAX) return false;
  int w = 0, h = 0, channels = 0;
  stbi_uc* rgba = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h,
                                        &channels, 4);
  if (!rgba) return false;
  if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) {
    stbi_image_free(rgba);
    return false;
  }
  out->width = w;
  out->height = h;
  size_t count = static_cast<size_t>(w) * h;
  out->pixels.resize(count * 4);
  uint8_t* to = out->pixels.data();
  const stbi_uc* from = rgba;
  for (size_t i = 0; i < count; ++i, to += 4, from += 4) {
    to[0] = from[2];
    to[1] = from[1];
    to[2] = from[0];
    to[3] = from[3];
  }
  stbi_image_free(rgba);
  return true;
}

}  // namespace korvac::runtime
