#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "skin/image_loader.h"

namespace SkinUI {

// One frame of an animation: a picture as the image cache keeps them, and
// how long it stays, in milliseconds.
struct TGifFrameInfo {
  TImageInfo image;
  int delay = 0;
};

// The frames of an animated GIF in file order, and the one shown now.
class CGifHandler {
 public:
  CGifHandler() = default;
  CGifHandler(const CGifHandler&) = delete;
  CGifHandler& operator=(const CGifHandler&) = delete;
  virtual ~CGifHandler();

  // Decodes every frame of a GIF into premultiplied bitmaps; a pixel equal
  // to `mask` becomes transparent. None when the bytes are no GIF it will
  // decode (see gif_decoder.h) or no frame's bitmap could be made.
  static std::unique_ptr<CGifHandler> FromBytes(const uint8_t* data, size_t size, uint32_t mask);

  void AddFrameInfo(std::unique_ptr<TGifFrameInfo> frame);
  // The frame at the current index; null when there is none.
  const TGifFrameInfo* GetCurrentFrameInfo() const;
  // The frame at the current index; the index then moves on, back to 0
  // after the last frame.
  const TGifFrameInfo* GetNextFrameInfo();
  int GetFrameCount() const { return static_cast<int>(frames_.size()); }

 private:
  std::vector<std::unique_ptr<TGifFrameInfo>> frames_;
  size_t current_ = 0;
  bool disposed_ = false;
};

}  // namespace SkinUI
