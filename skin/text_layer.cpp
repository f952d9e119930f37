/*
 * Caches a drawn text as a premultiplied 32-bit bitmap. Redraw empties the layer and makes a
 * transparent bitmap the size of the bounds. It lets the painter draw into that bitmap through
 * GDI+ shifted to target coordinates, then scans for the bounds of the non-transparent pixels, and
 * only then stores the key, the bounds and the image. Draw blends just the part of those ink
 * bounds that meets the clip, and Drop empties the layer so that Holds is false for every key.
 */
#include "skin/text_layer.h"

#include <objidl.h>  // before GDI+: lean Windows headers leave out what it needs
#include <gdiplus.h>

#include <algorithm>

#include "skin/render.h"

namespace SkinUI {

bool CTextLayer::Redraw(const TextLayerKey& key, const RECT& bounds, const Painter& paint) {
  // Emptied first, so every false return leaves the layer empty.
  Drop();
  const long width = bounds.right - bounds.left;
  const long height = bounds.bottom - bounds.top;
  // The division keeps width * height from overflowing: 120000 by 40 pixels is refused because
  // 120000 > 4194304 / 40 = 104857.
  if (width <= 0 || height <= 0 || width > kMaxPixels / height) return false;

  auto image = std::make_unique<TImageInfo>();
  image->bitmap = CreatePremultipliedBitmap(width, height, &image->bits);
  if (!image->bitmap) return false;
  image->width = width;
  image->height = height;
  image->alpha = true;
  std::fill(image->bits, image->bits + width * height, 0u);  // fully transparent
  {
    // GDI+ writes the premultiplied pixels straight into the bitmap's.
    Gdiplus::Bitmap target(width, height, width * 4, PixelFormat32bppPARGB, reinterpret_cast<BYTE*>(image->bits));
    if (target.GetLastStatus() != Gdiplus::Ok) return false;
    Gdiplus::Graphics graphics(&target);
    if (graphics.GetLastStatus() != Gdiplus::Ok) return false;
    // Shifts target coordinates so that bounds.left, bounds.top lands on pixel 0, 0.
    graphics.TranslateTransform(static_cast<Gdiplus::REAL>(-bounds.left), static_cast<Gdiplus::REAL>(-bounds.top));
    paint(graphics);
    // The synchronous flush makes every pixel written before the scan below and before target is
    // destroyed.
    graphics.Flush(Gdiplus::FlushIntentionSync);
  }

  // Only the drawn part is blended at each paint: a label's text often
  // fills a small part of its area.
  int top = height, bottom = 0, left = width, right = 0;
  for (int y = 0; y < height; ++y) {
    const uint32_t* row = image->bits + static_cast<size_t>(y) * width;
    const uint32_t* first = std::find_if(row, row + width, [](uint32_t pixel) { return pixel != 0; });
    // Fully transparent rows are skipped; last points one past the rightmost inked pixel, so right
    // is exclusive, as bottom is.
    if (first == row + width) continue;
    const uint32_t* last = std::find_if(std::reverse_iterator<const uint32_t*>(row + width),
                                        std::reverse_iterator<const uint32_t*>(row),
                                        [](uint32_t pixel) { return pixel != 0; })
                               .base();
    top = std::min(top, y);
    bottom = y + 1;
    left = std::min(left, static_cast<int>(first - row));
    right = std::max(right, static_cast<int>(last - row));
  }
  ink_ = top < bottom ? RECT{bounds.left + left, bounds.top + top, bounds.left + right, bounds.top + bottom}
                      : RECT{bounds.left, bounds.top, bounds.left, bounds.top};
  key_ = key;
  bounds_ = bounds;
  image_ = std::move(image);
  return true;
}

void CTextLayer::Draw(HDC dc, const RECT& clip) const {
  RECT visible;
  if (image_ == nullptr || !::IntersectRect(&visible, &ink_, &clip)) return;
  // The whole image maps onto bounds_, and only visible, the ink inside clip, is blended.
  Render::DrawImageInfo(dc, *image_, bounds_, visible, RECT{0, 0, image_->width, image_->height}, RECT{});
}

void CTextLayer::Drop() {
  image_.reset();
  key_ = TextLayerKey();
  ink_ = bounds_ = RECT{};
}

}  // namespace SkinUI
