#pragma once

// A picture file's pixels, for the test programs that build the image
// decoder in (runtime/src/browser/stb_image_impl.cpp): header only, so that
// the shared test library needs no decoder of its own.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "stb_image.h"

namespace korvac::test {

// A PNG or JPEG picture as 0xRRGGBB pixels, rows from the top, and its size;
// empty when it cannot be decoded.
inline std::vector<uint32_t> DecodePicture(const std::string& bytes, int* width, int* height) {
  int channels = 0;
  *width = *height = 0;
  std::unique_ptr<stbi_uc, void (*)(void*)> rgb(
      stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                            static_cast<int>(bytes.size()), width, height, &channels, 3),
      stbi_image_free);
  std::vector<uint32_t> out;
  if (!rgb) return out;
  const stbi_uc* p = rgb.get();
  out.resize(static_cast<size_t>(*width) * *height);
  for (size_t i = 0; i < out.size(); ++i, p += 3)
    out[i] = (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
  return out;
}

}  // namespace korvac::test
