#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <type_traits>

#include "skin/image_loader.h"

namespace Gdiplus {
class Graphics;
}

namespace SkinUI {

// Everything a text layer's pixels depend on, byte for byte: layers drawn
// from equal keys look the same.
class TextLayerKey {
 public:
  template <typename T>
  TextLayerKey& Add(const T& value) {
    static_assert(std::is_trivially_copyable<T>::value, "a key is made of plain values");
    bytes_.append(reinterpret_cast<const char*>(&value), sizeof(value));
    return *this;
  }
  TextLayerKey& Add(const std::string& text) {
    Add(text.size());
    bytes_ += text;
    return *this;
  }
  bool operator==(const TextLayerKey& other) const { return bytes_ == other.bytes_; }

 private:
  std::string bytes_;
};

// A text drawn once with GDI+ into a transparent premultiplied 32-bit
// bitmap and blended at each paint: under Wine GDI+ spends a few tenths of
// a millisecond on every string it draws, the blend a few microseconds.
// The owner keys the layer with every input of the drawing, so a layer is
// drawn again exactly when the text would look different.
class CTextLayer {
 public:
  // Draws into a Graphics whose coordinates are those of the target
  // context.
  using Painter = std::function<void(Gdiplus::Graphics&)>;

  // Layers larger than this (in pixels) are not made; such a text is
  // drawn straight into its target.
  static constexpr long kMaxPixels = 1L << 22;

  // Whether the layer holds the drawing that `key` describes.
  bool Holds(const TextLayerKey& key) const { return image_ != nullptr && key == key_; }
  // Draws the layer anew: `paint` draws what `key` describes, all of it
  // within `bounds` (target coordinates). False, and the layer empty,
  // when no layer can be made for it.
  bool Redraw(const TextLayerKey& key, const RECT& bounds, const Painter& paint);
  // Blends the layer where it was drawn, only where it meets `clip`.
  void Draw(HDC dc, const RECT& clip) const;
  void Drop();

 private:
  TextLayerKey key_;
  RECT bounds_{};
  RECT ink_{};  // the drawn pixels' bounds, in target coordinates
  std::unique_ptr<TImageInfo> image_;
};

}  // namespace SkinUI
