#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "skin/geometry.h"

namespace SkinUI {

class CSkinHostUI;
struct TImageInfo;

// Drawing helpers of the toolkit: image strings, bitmap parts with
// nine-patch borders, colour fills, gradients and lines.
namespace Render {

inline RECT ToRect(const SkinRect& r) { return RECT{r.left, r.top, r.right, r.bottom}; }
inline SkinRect FromRect(const RECT& r) {
  return SkinRect{static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.right),
                  static_cast<int>(r.bottom)};
}

// 32-bit pixels in memory: the top row and the distance from one row to
// the next, in pixels (negative when the rows lie bottom-up).
struct PixelView {
  uint32_t* top = nullptr;
  ptrdiff_t pitch = 0;
  int width = 0;
  int height = 0;
};

// Lends the pixels of `bitmap`, selected into `dc`, to the drawing helpers
// for one scope (on the user-interface thread; scopes nest): while `dc`
// still holds that bitmap, clips to one rectangle and maps coordinates one
// to one, unstretched pictures are blended and copied straight into the
// pixels rather than through the platform, which does the same work at
// several times the cost. The platform does not tell which way up a
// bitmap's rows lie, so only the bitmap's maker can lend them.
class PixelTarget {
 public:
  PixelTarget(HDC dc, HBITMAP bitmap, PixelView pixels);
  ~PixelTarget();
  PixelTarget(const PixelTarget&) = delete;
  PixelTarget& operator=(const PixelTarget&) = delete;

  HDC dc() const { return dc_; }
  HBITMAP bitmap() const { return bitmap_; }
  const PixelView& pixels() const { return pixels_; }

 private:
  HDC dc_;
  HBITMAP bitmap_;
  PixelView pixels_;
  const PixelTarget* outer_;
};

// Draws the pictures that an image string (and its modifier) describe for
// a control at `item`, limited to `paint`. False without a host or a
// device context; true otherwise, whether or not a picture was found.
bool DrawImageString(HDC dc, CSkinHostUI* host, const RECT& item, const RECT& paint, const char* image,
                     const char* modifier = nullptr);

// Draws part `source` of a picture into `dest`, the borders `corner`
// unstretched, only where it meets `paint`. Alpha-blended (with constant
// opacity `fade`) when the picture has transparent pixels or fade < 255.
void DrawBitmapPart(HDC dc, HBITMAP bitmap, bool alpha, const RECT& dest, const RECT& paint,
                    const RECT& source, const RECT& corner, uint8_t fade = 255, bool hole = false,
                    bool xtiled = false, bool ytiled = false);
void DrawImageInfo(HDC dc, const TImageInfo& image, const RECT& dest, const RECT& paint, const RECT& source,
                   const RECT& corner, uint8_t fade = 255, bool hole = false, bool xtiled = false,
                   bool ytiled = false);

// 0xAARRGGBB: alpha 0 draws nothing, 255 fills, anything else blends.
void DrawColor(HDC dc, const RECT& rect, uint32_t color);
// A vertical gradient from `first` to `second`, at the mean of their alphas.
void DrawGradient(HDC dc, const RECT& rect, uint32_t first, uint32_t second, bool vertical = true);
void DrawLine(HDC dc, const RECT& rect, int size, uint32_t color, int style = PS_SOLID);
void DrawRect(HDC dc, const RECT& rect, int size, uint32_t color);
void DrawRoundRect(HDC dc, const RECT& rect, int width, int height, int size, uint32_t color);

// A COLORREF from 0xAARRGGBB.
inline COLORREF ToColorRef(uint32_t argb) {
  return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

}  // namespace Render
}  // namespace SkinUI
