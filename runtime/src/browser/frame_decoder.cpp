#include "browser/frame_decoder.h"

#include <algorithm>
#include <climits>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "protocol/base64.h"
#include "stb_image.h"

namespace korvac::runtime {
namespace {

constexpr int kMaxSide = 16384;

// Writes `count` RGBA pixels as the BGRA the window paints. Four pixels at a
// time where the processor allows: byte by byte this pass took half as long
// as decoding a client-sized JPEG.
void RgbaToBgra(const uint8_t* from, uint8_t* to, size_t count) {
  size_t i = 0;
#ifdef __SSE2__
  const __m128i green_alpha = _mm_set1_epi32(static_cast<int>(0xFF00FF00u));
  const __m128i low = _mm_set1_epi32(0xFF);
  for (; i + 4 <= count; i += 4) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i * 4));
    const __m128i red = _mm_and_si128(x, low);
    const __m128i blue = _mm_and_si128(_mm_srli_epi32(x, 16), low);
    const __m128i y = _mm_or_si128(_mm_and_si128(x, green_alpha),
                                   _mm_or_si128(blue, _mm_slli_epi32(red, 16)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i * 4), y);
  }
#endif
  for (; i < count; ++i) {
    const uint8_t* f = from + i * 4;
    uint8_t* t = to + i * 4;
    t[0] = f[2];
    t[1] = f[1];
    t[2] = f[0];
    t[3] = f[3];
  }
}

bool SamePixel(const uint8_t* a, const uint8_t* b, int i) { return !memcmp(a + i * 4, b + i * 4, 4); }

// The first pixel in which two rows of `width` pixels differ; `width` when
// they are the same.
int FirstDifference(const uint8_t* a, const uint8_t* b, int width) {
  int i = 0;
#ifdef __SSE2__
  for (; i + 4 <= width; i += 4) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i * 4));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i * 4));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(x, y)) != 0xFFFF) break;
  }
#endif
  while (i < width && SamePixel(a, b, i)) ++i;
  return i;
}

// One past the last pixel in which the rows differ, looking no further left
// than `first`, a pixel known to differ.
int LastDifference(const uint8_t* a, const uint8_t* b, int first, int width) {
  int end = width;
#ifdef __SSE2__
  for (; end - 4 > first; end -= 4) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + (end - 4) * 4));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + (end - 4) * 4));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(x, y)) != 0xFFFF) break;
  }
#endif
  while (end > first + 1 && SamePixel(a, b, end - 1)) --end;
  return end;
}

}  // namespace

bool FrameDecoder::Base64Decode(const std::string& in, std::vector<uint8_t>* out) {
  return runtime::Base64Decode(in, out);
}

bool FrameDecoder::Decode(const std::string& base64, Picture* out, const Picture* before,
                          PictureRect* changed) {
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
  const bool compare = before && before != out && before->width == w && before->height == h &&
                       before->pixels.size() == static_cast<size_t>(w) * h * 4;
  PictureRect diff;
  if (!compare) diff = {0, 0, w, h};
  out->width = w;
  out->height = h;
  const size_t row_bytes = static_cast<size_t>(w) * 4;
  out->pixels.resize(row_bytes * h);
  for (int y = 0; y < h; ++y) {
    uint8_t* row = out->pixels.data() + row_bytes * y;
    RgbaToBgra(rgba + row_bytes * y, row, static_cast<size_t>(w));
    if (!compare) continue;
    // Row by row, while the row is still in the cache.
    const uint8_t* old_row = before->pixels.data() + row_bytes * y;
    const int first = FirstDifference(row, old_row, w);
    if (first == w) continue;
    const int last = LastDifference(row, old_row, first, w);
    if (diff.empty()) {
      diff = {first, y, last, y + 1};
    } else {
      diff.left = std::min(diff.left, first);
      diff.right = std::max(diff.right, last);
      diff.bottom = y + 1;
    }
  }
  stbi_image_free(rgba);
  if (changed) *changed = diff;
  return true;
}

}  // namespace korvac::runtime
