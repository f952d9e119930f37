#pragma once

// A 32-bit premultiplied top-down bitmap selected into a memory device
// context, for the toolkit to draw into and a test to read back.
#include <windows.h>

#include <cstdint>

#include "common/gdi_handles.h"
#include "skin/image_loader.h"
#include "skin/render.h"

namespace skintest {

class Canvas {
 public:
  // Every pixel starts as `background` (0xAARRGGBB).
  Canvas(int width, int height, uint32_t background)
      : width_(width),
        height_(height),
        bitmap_(SkinUI::CreatePremultipliedBitmap(width, height, &bits_)),
        dc_(::CreateCompatibleDC(nullptr)),
        select_(dc_.get(), bitmap_.get()) {
    for (int i = 0; i < width * height; ++i) bits_[i] = background;
  }
  HDC dc() const { return dc_.get(); }
  HBITMAP bitmap() const { return static_cast<HBITMAP>(bitmap_.get()); }
  // The pixels, as the paint pass lends its offscreen ones.
  SkinUI::Render::PixelView pixels() const {
    return SkinUI::Render::PixelView{bits_, width_, width_, height_};
  }
  // 0xRRGGBB of a pixel.
  uint32_t At(int x, int y) const {
    ::GdiFlush();
    return bits_[y * width_ + x] & 0xFFFFFF;
  }

 private:
  int width_;
  int height_;
  uint32_t* bits_ = nullptr;
  korvac::UniqueGdiObject bitmap_;
  korvac::UniqueMemoryDc dc_;
  korvac::ScopedSelect select_;
};

}  // namespace skintest
