/*
 * Implements a progress bar on top of the label. The setters only store a value and repaint.
 * PaintStatusImage puts min, max and value back into order and computes the filled rectangle in
 * the control's own coordinates. It then draws the fore picture there through an image-string
 * modifier, either stretched into that rectangle or cut from the same rectangle of the picture.
 */
#include "skin/progress.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "skin/markup_values.h"

namespace SkinUI {

CProgressUI::CProgressUI() {
  // Progress text is centred on a single line, and the bar starts 12 pixels high.
  text_style_ = kTextSingleLine | kTextCenter;
  SetFixedHeight(12);
}

void* CProgressUI::GetInterface(const char* name) {
  if (std::strcmp(name, "Progress") == 0) return this;
  return CLabelUI::GetInterface(name);
}

void CProgressUI::SetHorizontal(bool horizontal) {
  if (horizontal_ == horizontal) return;
  horizontal_ = horizontal;
  Invalidate();
}

void CProgressUI::SetStretchForeImage(bool stretch) {
  if (stretch_fore_ == stretch) return;
  stretch_fore_ = stretch;
  Invalidate();
}

void CProgressUI::SetMinValue(int value) {
  min_ = value;
  Invalidate();
}

void CProgressUI::SetMaxValue(int value) {
  max_ = value;
  Invalidate();
}

void CProgressUI::SetValue(int value) {
  // SetMinValue and SetMaxValue repaint on every call; only the value skips a repaint when it is
  // unchanged.
  if (value == value_) return;  // nothing to repaint
  value_ = value;
  Invalidate();
}

void CProgressUI::SetAttribute(const char* name, const char* value) {
  auto is = [name](const char* attribute) { return std::strcmp(name, attribute) == 0; };
  if (is("foreimage")) {
    SetForeImage(value);
  } else if (is("hor")) {
    SetHorizontal(ParseBool(value));
  } else if (is("min")) {
    SetMinValue(ParseNumber(value));
  } else if (is("max")) {
    SetMaxValue(ParseNumber(value));
  } else if (is("value")) {
    SetValue(ParseNumber(value));
  } else if (is("isstretchfore")) {
    SetStretchForeImage(ParseBool(value));
  } else {
    CLabelUI::SetAttribute(name, value);
  }
}

void CProgressUI::PaintStatusImage(HDC dc) {
  // Normalises the stored values themselves, not just for this paint. An empty or inverted range
  // becomes one step wide, and value is held inside it.
  if (max_ <= min_) max_ = min_ + 1;
  if (value_ > max_) value_ = max_;
  if (value_ < min_) value_ = min_;

  // In 64 bits: a range near the ends of int would overflow the products.
  const int64_t range = int64_t{max_} - min_;
  const int width = item_.right - item_.left;
  const int height = item_.bottom - item_.top;
  RECT bar{};
  if (horizontal_) {
    // Example: width 200 with value 50 of 0..100 gives right = 200*50/100 = 100.
    bar.right = static_cast<int>(width * (int64_t{value_} - min_) / range);
    bar.bottom = height;
  } else {
    // Vertical bars fill from the bottom: height 40 with value 25 of 0..100 gives top = 40*75/100
    // = 30.
    bar.top = static_cast<int>(height * (int64_t{max_} - value_) / range);
    bar.right = width;
    bar.bottom = height;
  }
  if (fore_image_.empty()) return;

  // The longer form needs at most 112 bytes: eight ints of up to 11 characters, 23 other
  // characters and the NUL.
  char modifier[128];
  if (stretch_fore_) {
    std::snprintf(modifier, sizeof(modifier), "dest='%d,%d,%d,%d'", static_cast<int>(bar.left),
                  static_cast<int>(bar.top), static_cast<int>(bar.right), static_cast<int>(bar.bottom));
  } else {
    // With source equal to dest, the matching part of the picture is drawn at its own size.
    std::snprintf(modifier, sizeof(modifier), "dest='%d,%d,%d,%d' source='%d,%d,%d,%d'", static_cast<int>(bar.left),
                  static_cast<int>(bar.top), static_cast<int>(bar.right), static_cast<int>(bar.bottom),
                  static_cast<int>(bar.left), static_cast<int>(bar.top), static_cast<int>(bar.right),
                  static_cast<int>(bar.bottom));
  }
  modifier_ = modifier;
  // A picture that fails to draw is dropped, so later paints return early instead of trying it
  // again.
  if (!DrawImage(dc, fore_image_.c_str(), modifier_.c_str())) fore_image_.clear();
}

}  // namespace SkinUI
