#pragma once

// Plain rectangles and sizes for the parts of the toolkit that build without
// Windows (image strings, layout arithmetic). Same meaning as RECT and SIZE.
namespace SkinUI {

struct SkinRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool IsZero() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
  bool operator==(const SkinRect& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
  bool operator!=(const SkinRect& o) const { return !(*this == o); }
};

struct SkinSize {
  int cx = 0;
  int cy = 0;
  bool operator==(const SkinSize& o) const { return cx == o.cx && cy == o.cy; }
};

}  // namespace SkinUI
