#include "skin/pixels.h"

namespace SkinUI {

bool ConvertRgbaPixels(const uint8_t* rgba, size_t count, uint32_t mask, bool gray, uint32_t* out) {
  bool has_alpha = false;
  for (size_t i = 0; i < count; ++i, rgba += 4) {
    uint32_t r = rgba[0];
    uint32_t g = rgba[1];
    uint32_t b = rgba[2];
    uint32_t a = rgba[3];
    if (a < 255) {
      r = r * a / 255;
      g = g * a / 255;
      b = b * a / 255;
      has_alpha = true;
    }
    uint32_t pixel = (a << 24) | (r << 16) | (g << 8) | b;
    if (gray) {
      uint32_t y = (299 * r + 587 * g + 114 * b) / 1000;
      pixel = (a << 24) | (y << 16) | (y << 8) | y;
    } else if (pixel == mask) {
      pixel = 0;
      has_alpha = true;
    }
    out[i] = pixel;
  }
  return has_alpha;
}

}  // namespace SkinUI
