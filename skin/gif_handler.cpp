/*
 * Builds an animation from GIF bytes. The decoder passes each frame's RGBA pixels to a callback,
 * which turns them into a premultiplied bitmap record and appends it in file order. A frame whose
 * bitmap cannot be made is skipped instead of failing the load. Playback then steps through the
 * list with GetNextFrameInfo, which wraps back to the first frame.
 */
#include "skin/gif_handler.h"

#include "skin/gif_decoder.h"
#include "skin/pixels.h"

namespace SkinUI {

CGifHandler::~CGifHandler() {
  disposed_ = true;
  frames_.clear();
}

std::unique_ptr<CGifHandler> CGifHandler::FromBytes(const uint8_t* data, size_t size, uint32_t mask) {
  auto handler = std::make_unique<CGifHandler>();
  bool decoded = DecodeGifFrames(data, size, [&](const uint8_t* rgba, int width, int height, int delay) {
    auto frame = std::make_unique<TGifFrameInfo>();
    uint32_t* bits = nullptr;
    frame->image.bitmap = CreatePremultipliedBitmap(width, height, &bits);
    if (!frame->image.bitmap) return true;  // left out; the others still play
    frame->image.bits = bits;
    frame->image.width = width;
    frame->image.height = height;
    frame->image.mask = mask;
    // The pixel count is multiplied in size_t. alpha comes back true when any converted pixel is
    // not opaque.
    frame->image.alpha = ConvertRgbaPixels(rgba, static_cast<size_t>(width) * height, mask, false, bits);
    frame->delay = delay;
    handler->AddFrameInfo(std::move(frame));
    return true;
  });
  // A handler with no frames is never returned, so a caller that gets a handler always has at
  // least one frame.
  if (!decoded || handler->GetFrameCount() == 0) return nullptr;
  return handler;
}

void CGifHandler::AddFrameInfo(std::unique_ptr<TGifFrameInfo> frame) {
  if (frame) frames_.push_back(std::move(frame));
}

const TGifFrameInfo* CGifHandler::GetCurrentFrameInfo() const {
  if (disposed_ || frames_.empty()) return nullptr;
  return frames_[current_].get();
}

const TGifFrameInfo* CGifHandler::GetNextFrameInfo() {
  const TGifFrameInfo* frame = GetCurrentFrameInfo();
  // The index moves only when a frame exists, so the modulo never divides by zero. With 3 frames
  // and current_ at 2, frame 2 is returned and current_ becomes (2+1)%3 = 0.
  if (frame != nullptr) current_ = (current_ + 1) % frames_.size();
  return frame;
}

}  // namespace SkinUI
