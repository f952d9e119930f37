/*
 * A button that draws GIF frames instead of its state pictures. Each timer tick only sets advance_
 * and repaints, so the next paint steps exactly one frame and repaints in between redraw the
 * current one. The timer is re-armed when a frame's delay differs from last_delay_, and a zero
 * last_delay_ forces that. Hiding stops the timer and showing zeroes the delay so painting starts
 * it again; without a loaded GIF the plain state pictures are drawn.
 */
#include "skin/button_gif.h"

#include <cstring>

#include "skin/image_string.h"
#include "skin/render.h"

namespace SkinUI {

CButtonGifUI::~CButtonGifUI() {
  // The timer is stopped only while a host exists to own it.
  if (host_ != nullptr) KillTimer(kTimerId);
}

void* CButtonGifUI::GetInterface(const char* name) {
  if (std::strcmp(name, "ButtonGif") == 0) return this;
  return CControlUI::GetInterface(name);
}

void CButtonGifUI::SetVisible(bool visible) {
  if (!visible) {
    KillTimer(kTimerId);
  } else {
    last_delay_ = 0;  // the next paint starts the timer again
  }
  CButtonUI::SetVisible(visible);
}

void CButtonGifUI::DoEvent(InputEventUI& event) {
  if (event.type == kEventTimer && event.wparam == kTimerId) {
    advance_ = true;
    Invalidate();
    return;
  }
  CButtonUI::DoEvent(event);
}

void CButtonGifUI::SetAttribute(const char* name, const char* value) {
  // The name also goes on to CButtonUI, which hands names it does not know to the label.
  if (std::strcmp(name, "NormalGifFile") == 0) SetNormalGifFile(value);
  CButtonUI::SetAttribute(name, value);
}

void CButtonGifUI::SetNormalGifFile(const char* value) {
  // Replacing stops the old animation; the zero delay makes the next paint arm the timer for the
  // new frames.
  if (gif_) {
    KillTimer(kTimerId);
    gif_.reset();
    last_delay_ = 0;
  }
  advance_ = false;
  // An empty or missing value leaves the button with state pictures only.
  if (value == nullptr || value[0] == '\0') return;
  // Only the name, the type and the mask of the image string count.
  const ImageDraw draw = ParseImageString(value, nullptr, SkinRect{}).back();
  const std::vector<uint8_t> bytes = LoadImageBytes(draw.name.c_str(), draw.type.empty() ? nullptr : draw.type.c_str());
  // A failed load leaves gif_ unset, so the button paints as a plain button.
  if (!bytes.empty()) gif_ = CGifHandler::FromBytes(bytes.data(), bytes.size(), draw.mask);
  Invalidate();
}

void CButtonGifUI::PaintStatusImage(HDC dc) {
  if (!gif_) {
    // The state pictures alone; a GIF button draws no fore picture.
    std::string* image = &normal_image_;
    if (!IsEnabled() && !disabled_image_.empty()) {
      image = &disabled_image_;
    } else if ((state_ & kStatePushed) && !pushed_image_.empty()) {
      image = &pushed_image_;
    } else if ((state_ & kStateHot) && !hot_image_.empty()) {
      image = &hot_image_;
    } else if (IsFocused() && !focused_image_.empty()) {
      image = &focused_image_;
    }
    if (!image->empty()) DrawStateImage(dc, *image);
    return;
  }
  const TGifFrameInfo* frame = advance_ ? gif_->GetNextFrameInfo() : gif_->GetCurrentFrameInfo();
  // Cleared after each paint, so one tick moves the animation by one frame however many times it
  // repaints.
  advance_ = false;
  if (frame == nullptr) return;
  const TImageInfo& image = frame->image;
  Render::DrawImageInfo(dc, image, item_, paint_, RECT{0, 0, image.width, image.height}, RECT{});
  // Re-arming only on a change keeps the timer's period running when frames in a row share a
  // delay.
  if (frame->delay != last_delay_) {
    KillTimer(kTimerId);
    SetTimer(kTimerId, static_cast<UINT>(frame->delay));
    last_delay_ = frame->delay;
  }
}

}  // namespace SkinUI
