#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace skintest {

// One frame of a test GIF: a rectangle of palette indices on the canvas.
struct GifFrame {
  int x = 0, y = 0, width = 0, height = 0;
  std::vector<uint8_t> indices;  // width * height, row by row
  int delay_cs = 0;              // hundredths of a second
  int transparent = -1;          // palette index shown as transparent
  int dispose = 0;               // GIF disposal method 0..3
};

// Writes a GIF89a with a global palette (0xRRGGBB entries, at most 256).
// The image data is LZW with a clear code before the table would widen the
// codes, so it is simple but what any GIF reader reads.
std::string MakeGif(int width, int height, const std::vector<uint32_t>& palette,
                    const std::vector<GifFrame>& frames);

// A frame that covers the whole canvas with one palette index.
GifFrame SolidFrame(int width, int height, uint8_t index, int delay_cs);

}  // namespace skintest
