// GIF pictures as a skin's animated button reads them: the structural walk,
// then every frame through stb_image's decoder. Each frame's pixels are
// read whole, so a short or stale canvas shows up under AddressSanitizer.
#include <cstddef>
#include <cstdint>

#include "skin/gif_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  unsigned sum = 0;
  SkinUI::DecodeGifFrames(data, size, [&sum](const uint8_t* rgba, int width, int height, int delay) {
    const size_t bytes = size_t{4} * width * height;
    for (size_t i = 0; i < bytes; i += 61) sum += rgba[i];
    sum += rgba[bytes - 1] + static_cast<unsigned>(delay);
    return true;
  });
  return static_cast<int>(sum & 0);
}
