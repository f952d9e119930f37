#include "browser/frame_decoder.h"

#include <climits>

#include "protocol/base64.h"
#include "stb_image.h"

namespace korvac::runtime {
namespace {

constexpr int kMaxSide = 16384;

}  // namespace

bool FrameDecoder::Base64Decode(const std::string& in, std::vector<uint8_t>* out) {
  return runtime::Base64Decode(in, out);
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
