/*
 * Converts decoded RGBA pictures into premultiplied 0xAARRGGBB pixels, and blends such pixels over
 * a destination at a constant opacity. BlendPremultiplied works row by row. Once per call it picks
 * either an SSE2 path or the scalar BlendRow alone. The SSE2 path does four pixels per step and
 * hands the leftover pixels to BlendRow. Both paths scale by /255 with the same rounding and hold
 * each channel at 255.
 */
#include "skin/pixels.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <emmintrin.h>
#endif

namespace SkinUI {

bool ConvertRgbaPixels(const uint8_t* rgba, size_t count, uint32_t mask, bool gray, uint32_t* out) {
  bool has_alpha = false;
  for (size_t i = 0; i < count; ++i, rgba += 4) {
    uint32_t r = rgba[0];
    uint32_t g = rgba[1];
    uint32_t b = rgba[2];
    uint32_t a = rgba[3];
    if (a < 255) {
      // Premultiplication truncates: red 200 at alpha 128 gives 25600/255 = 100.
      r = r * a / 255;
      g = g * a / 255;
      b = b * a / 255;
      has_alpha = true;
    }
    uint32_t pixel = (a << 24) | (r << 16) | (g << 8) | b;
    if (gray) {
      // Luminance with weights 0.299, 0.587 and 0.114, taken from the already premultiplied
      // channels. Opaque pure red gives 299*255/1000 = 76.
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

namespace {

// Two channels at once, in the low bytes of the 16-bit lanes of `lanes`
// (0x00CC00CC), times `factor` / 255, rounded to the nearest.
inline uint32_t ScaleLanes(uint32_t lanes, uint32_t factor) {
  // Adding 0x80 per lane, then the high byte before shifting, divides by 255 with rounding. For
  // 255*255: 65025+128 = 65153, and (65153+254)>>8 = 255.
  uint32_t product = lanes * factor + 0x00800080;
  return ((product + ((product >> 8) & 0x00FF00FF)) >> 8) & 0x00FF00FF;
}

// Lane-wise sum, each lane held at 255 at most.
inline uint32_t AddLanes(uint32_t a, uint32_t b) {
  uint32_t sum = a + b;
  // A lane that passed 255 has bit 8 set; that bit times 0xFF fills its low byte. For example,
  // 200+100 = 0x12C becomes 0x1FF and masks to 255.
  sum |= ((sum >> 8) & 0x00010001) * 0xFF;
  return sum & 0x00FF00FF;
}

}  // namespace

namespace {

void BlendRow(uint32_t* dest, const uint32_t* source, int width, uint32_t fade) {
  for (int x = 0; x < width; ++x) {
    uint32_t s = source[x];
    // Fade scales all four channels, alpha included (red/blue, then green/alpha), so the pixel
    // stays premultiplied.
    if (fade != 255) s = ScaleLanes(s & 0x00FF00FF, fade) | (ScaleLanes((s >> 8) & 0x00FF00FF, fade) << 8);
    const uint32_t alpha = s >> 24;
    // A fully transparent black pixel leaves dest as it is; a fully opaque one replaces it
    // outright.
    if (alpha == 0 && (s & 0x00FFFFFF) == 0) continue;
    if (alpha == 255) {
      dest[x] = s;
      continue;
    }
    const uint32_t d = dest[x];
    // Source over with premultiplied colour: each channel becomes source + dest*(255-alpha)/255.
    const uint32_t keep = 255 - alpha;
    const uint32_t rb = AddLanes(s & 0x00FF00FF, ScaleLanes(d & 0x00FF00FF, keep));
    const uint32_t ag = AddLanes((s >> 8) & 0x00FF00FF, ScaleLanes((d >> 8) & 0x00FF00FF, keep));
    dest[x] = rb | (ag << 8);
  }
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define SKINUI_BLEND_SSE2 1

// Eight 16-bit channels times `factor` (eight 16-bit lanes) / 255,
// rounded to the nearest, as ScaleLanes does.
__attribute__((target("sse2"))) inline __m128i Scale16(__m128i channels, __m128i factor) {
  // The lanes stay within unsigned 16 bits: at most 255*255+128+254 = 65407, so the logical shifts
  // are exact.
  __m128i t = _mm_add_epi16(_mm_mullo_epi16(channels, factor), _mm_set1_epi16(128));
  return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}

// Two pixels' alphas spread over their channels.
__attribute__((target("sse2"))) inline __m128i SpreadAlpha(__m128i pixels) {
  // Copies lane 3 of each pixel, its alpha (the fourth byte in memory), into all four of its
  // lanes.
  return _mm_shufflehi_epi16(_mm_shufflelo_epi16(pixels, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
}

// Four pixels at a time; the packing at the end holds each channel at 255.
__attribute__((target("sse2"))) void BlendRowSse2(uint32_t* dest, const uint32_t* source, int width,
                                                   uint32_t fade) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i full = _mm_set1_epi16(255);
  const __m128i factor = _mm_set1_epi16(static_cast<short>(fade));
  int x = 0;
  for (; x + 4 <= width; x += 4) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + x));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dest + x));
    // Each 8-bit channel is widened to a 16-bit lane, two pixels per register.
    __m128i s_low = _mm_unpacklo_epi8(s, zero);
    __m128i s_high = _mm_unpackhi_epi8(s, zero);
    if (fade != 255) {
      s_low = Scale16(s_low, factor);
      s_high = Scale16(s_high, factor);
    }
    const __m128i d_low = Scale16(_mm_unpacklo_epi8(d, zero), _mm_sub_epi16(full, SpreadAlpha(s_low)));
    const __m128i d_high = Scale16(_mm_unpackhi_epi8(d, zero), _mm_sub_epi16(full, SpreadAlpha(s_high)));
    // _mm_packus_epi16 saturates each sum to 0..255 while narrowing back to bytes.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + x),
                     _mm_packus_epi16(_mm_add_epi16(s_low, d_low), _mm_add_epi16(s_high, d_high)));
  }
  // The last 0 to 3 pixels of the row go through the scalar blend.
  BlendRow(dest + x, source + x, width - x, fade);
}

bool HasSse2() {
#if defined(__x86_64__) || defined(__SSE2__)
  // Every x86-64 CPU has SSE2; on 32-bit builds without -msse2 the CPU is asked once and the
  // answer is kept.
  return true;
#else
  static const bool has = __builtin_cpu_supports("sse2");
  return has;
#endif
}
#endif

}  // namespace

void BlendPremultiplied(uint32_t* dest, ptrdiff_t dest_pitch, const uint32_t* source, ptrdiff_t source_pitch,
                        int width, int height, uint8_t fade) {
  // A zero fade draws nothing. height needs no check because the row loop then runs zero times.
  if (fade == 0 || width <= 0) return;
#ifdef SKINUI_BLEND_SSE2
  const bool wide = HasSse2();
#else
  const bool wide = false;
#endif
  // Pitches are added as pixel counts, so negative pitches walk bottom-up rows.
  for (int y = 0; y < height; ++y, dest += dest_pitch, source += source_pitch) {
#ifdef SKINUI_BLEND_SSE2
    if (wide) {
      BlendRowSse2(dest, source, width, fade);
      continue;
    }
#endif
    BlendRow(dest, source, width, fade);
  }
  (void)wide;
}

}  // namespace SkinUI
