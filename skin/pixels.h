#pragma once

#include <cstddef>
#include <cstdint>

// Pixel conversion of decoded pictures into the toolkit's bitmaps: 32 bits
// a pixel, blue, green, red, alpha in memory, colour premultiplied by alpha.
namespace SkinUI {

// Pictures larger than this (in pixels) are refused before they are
// decoded.
constexpr size_t kMaxImagePixels = 16 * 1024 * 1024;

// Converts `count` RGBA pixels into `out` (read as 0xAARRGGBB words).
// Without `gray`, a pixel whose premultiplied value equals `mask` becomes
// fully transparent; with `gray`, each pixel becomes its luminance and the
// mask is not applied. Returns whether any pixel is not opaque (or was
// masked).
bool ConvertRgbaPixels(const uint8_t* rgba, size_t count, uint32_t mask, bool gray, uint32_t* out);

// Blends `width` x `height` premultiplied pixels of `source` over `dest`
// ("source over", each channel rounded to the nearest value), the source
// first scaled by the constant opacity `fade`. The pitches are in pixels
// and may be negative (bottom-up rows). A channel that would pass 255
// (colour above its alpha, which premultiplied pictures never have) stays
// at 255.
void BlendPremultiplied(uint32_t* dest, ptrdiff_t dest_pitch, const uint32_t* source, ptrdiff_t source_pitch,
                        int width, int height, uint8_t fade);

}  // namespace SkinUI
