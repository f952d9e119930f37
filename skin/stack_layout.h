#pragma once

#include <functional>
#include <vector>

#include "skin/geometry.h"

// The arithmetic of the stacking layouts and of floating children, apart
// from the controls, so that it builds and is tested without Windows.
namespace SkinUI {

// What the layout needs to know of one child.
struct StackChild {
  bool visible = true;
  bool floating = false;
  SkinRect padding;
  int fixed_width = 0;
  int fixed_height = 0;
  int min_width = 0;
  int max_width = 9999;
  int min_height = 0;
  int max_height = 9999;
};

// Asks child `index` for its size given the available size.
using EstimateFn = std::function<SkinSize(size_t index, SkinSize available)>;

// Places the visible stacked children of a vertical (or, with
// `horizontal`, a horizontal) layout in `content`, the layout's rectangle
// less inset and scroll bars, moved by the scroll position. Invisible and
// floating children get no rectangle (`placed` false); `needed` is the
// extent the placed children take along the stacking direction.
struct StackResult {
  std::vector<SkinRect> rects;
  std::vector<bool> placed;
  int needed = 0;
};
StackResult LayoutStack(bool horizontal, const SkinRect& content, SkinSize available, int child_padding,
                        const std::vector<StackChild>& children, const EstimateFn& estimate);

// A floating child's relative-position record.
struct RelativePos {
  bool relative = false;
  SkinSize parent_size;  // the container's size at the last layout; 0,0 = none yet
  int move_x = 0;
  int move_y = 0;
  int zoom_x = 0;
  int zoom_y = 0;
};

// The rectangle of a floating child with fixed position `xy` (negative:
// from the container's right or bottom edge) and fixed size, in the
// container's item rectangle. A relative child is first moved and grown by
// its percentages of the container's growth since the last layout, and its
// record takes the new container size.
SkinRect PlaceFloating(const SkinRect& container, SkinSize xy, SkinSize size, RelativePos* relative);

// The fixed position a floating child keeps after being moved to `rect`:
// measured from the container's left/top edge when the old position was
// not negative, else from its right/bottom edge.
SkinSize FloatingPositionFrom(const SkinRect& container, const SkinRect& rect, SkinSize old_xy);

}  // namespace SkinUI
