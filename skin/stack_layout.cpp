/*
 * Computes rectangles for stacked and floating children using only numbers. LayoutStack makes two
 * passes over the visible, non-floating children. The first pass sums the fixed extents, paddings
 * and gaps, and counts the children whose estimate along the stacking axis is 0. The second pass
 * places the children in order at a running cursor, giving each adjustable child an equal share of
 * the free space and the last one what rounding left over. PlaceFloating and FloatingPositionFrom
 * convert between a floating child's signed position and its rectangle, and every sum is kept in
 * long long and clamped when it is stored.
 */
#include "skin/stack_layout.h"

#include <algorithm>
#include <climits>

namespace SkinUI {
namespace {

// Positions are summed in 64 bits and kept well inside int when stored, so
// that absurd skins cannot overflow.
constexpr long long kLimit = 1LL << 29;
// Narrows a 64-bit sum into ±2^29, e.g. 3000000000 is stored as 536870912.
inline int Clamp(long long v) { return static_cast<int>(std::clamp(v, -kLimit, kLimit)); }

// One axis view of a rectangle, size and limits: "main" runs along the
// stacking direction, "cross" across it.
struct Axis {
  bool horizontal;
  int MainBefore(const SkinRect& r) const { return horizontal ? r.left : r.top; }
  int MainAfter(const SkinRect& r) const { return horizontal ? r.right : r.bottom; }
  int CrossBefore(const SkinRect& r) const { return horizontal ? r.top : r.left; }
  int CrossAfter(const SkinRect& r) const { return horizontal ? r.bottom : r.right; }
  int Main(SkinSize s) const { return horizontal ? s.cx : s.cy; }
  int Cross(SkinSize s) const { return horizontal ? s.cy : s.cx; }
  // Builds a size from a main and a cross extent, so a vertical layout's main 20 and cross 10
  // becomes {10, 20}.
  SkinSize Size(int main, int cross) const { return horizontal ? SkinSize{main, cross} : SkinSize{cross, main}; }
  int MinMain(const StackChild& c) const { return horizontal ? c.min_width : c.min_height; }
  int MaxMain(const StackChild& c) const { return horizontal ? c.max_width : c.max_height; }
  int MinCross(const StackChild& c) const { return horizontal ? c.min_height : c.min_width; }
  int MaxCross(const StackChild& c) const { return horizontal ? c.max_height : c.max_width; }
  int FixedCross(const StackChild& c) const { return horizontal ? c.fixed_height : c.fixed_width; }
  SkinRect Rect(long long main_before, long long main_after, long long cross_before, long long cross_after) const {
    return horizontal ? SkinRect{Clamp(main_before), Clamp(cross_before), Clamp(main_after), Clamp(cross_after)}
                      : SkinRect{Clamp(cross_before), Clamp(main_before), Clamp(cross_after), Clamp(main_after)};
  }
};

// Applies the minimum and then the maximum, so when low exceeds high, high wins.
long long Limit(long long v, int low, int high) {
  if (v < low) v = low;
  if (v > high) v = high;
  return v;
}

}  // namespace

StackResult LayoutStack(bool horizontal, const SkinRect& content, SkinSize available, int child_padding,
                        const std::vector<StackChild>& children, const EstimateFn& estimate) {
  const Axis axis{horizontal};
  StackResult result;
  result.rects.resize(children.size());
  result.placed.assign(children.size(), false);

  // First pass: the fixed total and the number of adjustable children.
  long long fixed = 0;
  int adjustables = 0;
  int counted = 0;
  for (size_t i = 0; i < children.size(); ++i) {
    const StackChild& child = children[i];
    if (!child.visible || child.floating) continue;
    // In this pass the estimate only decides whether the child is adjustable (0 along the main
    // axis) and which fixed extent it adds; an adjustable child adds only its padding.
    long long main = axis.Main(estimate(i, available));
    if (main == 0) {
      ++adjustables;
    } else {
      main = Limit(main, axis.MinMain(child), axis.MaxMain(child));
    }
    fixed += main + axis.MainBefore(child.padding) + axis.MainAfter(child.padding);
    ++counted;
  }
  // n counted children have n - 1 gaps between them.
  fixed += static_cast<long long>(counted - 1) * child_padding;

  const long long available_main = axis.Main(available);
  const long long available_cross = axis.Cross(available);
  long long expand = 0;
  // Each adjustable child's share is floored and never negative: 402 - (355 + 45) gives 2 for a
  // single filler, and 101 shared by two fillers gives 50 each.
  if (adjustables > 0) expand = std::max(0LL, (available_main - fixed) / adjustables);

  // Second pass: place them.
  long long cursor = axis.MainBefore(content);
  const long long cross_origin = axis.CrossBefore(content);
  // `remaining` is the main-axis space not yet passed by the cursor; `fixed_remaining` starts as
  // the first pass's total and loses each fixed child's extent once that child is placed.
  long long remaining = available_main;
  long long fixed_remaining = fixed;
  long long needed = 0;
  int adjustable = 0;
  for (size_t i = 0; i < children.size(); ++i) {
    const StackChild& child = children[i];
    if (!child.visible || child.floating) continue;
    const long long before = axis.MainBefore(child.padding);
    const long long after = axis.MainAfter(child.padding);
    remaining -= before;
    // The child is estimated again with only the space left ahead of the cursor, so its answer may
    // differ from the one it gave in the first pass.
    SkinSize estimated = estimate(i, axis.Size(Clamp(remaining), Clamp(available_cross)));
    long long main = axis.Main(estimated);
    if (main == 0) {
      ++adjustable;
      main = expand;
      // The last adjustable child absorbs what rounding left over.
      if (adjustable == adjustables) main = std::max(0LL, remaining - after - fixed_remaining);
      main = Limit(main, axis.MinMain(child), axis.MaxMain(child));
    } else {
      main = Limit(main, axis.MinMain(child), axis.MaxMain(child));
      fixed_remaining -= main;
    }

    // The cross extent is the child's fixed cross size, or else the available cross size less the
    // child's cross padding, floored at 0 and then limited; a width of 100 with padding 3 and 4
    // gives 93.
    long long cross = axis.FixedCross(child);
    if (cross == 0) {
      cross = available_cross - axis.CrossBefore(child.padding) - axis.CrossAfter(child.padding);
    }
    if (cross < 0) cross = 0;
    cross = Limit(cross, axis.MinCross(child), axis.MaxCross(child));

    const long long cross_before = cross_origin + axis.CrossBefore(child.padding);
    const long long main_before = cursor + before;
    // The before padding lies outside the rectangle and the after padding inside it, so a 20-high
    // child with a bottom padding of 5 spans 25 rows.
    result.rects[i] = axis.Rect(main_before, main_before + main + after, cross_before, cross_before + cross);
    result.placed[i] = true;

    // A gap is added after every child, including the last one.
    cursor += before + main + after + child_padding;
    needed += before + main + after + child_padding;
    remaining -= main + after + child_padding;
  }
  // Takes back the trailing gap; with no placed child this makes `needed` negative, and the max
  // below turns that into 0.
  needed -= child_padding;
  result.needed = Clamp(std::max(0LL, needed));
  return result;
}

// Relative changes are integer percentages of the container's growth, truncated toward zero: a
// growth of 40 with move_x 50 moves the child by 20.
SkinRect PlaceFloating(const SkinRect& container, SkinSize xy, SkinSize size, RelativePos* relative) {
  long long x = xy.cx;
  long long y = xy.cy;
  long long width = size.cx;
  long long height = size.cy;
  if (relative != nullptr && relative->relative) {
    SkinSize now{container.Width(), container.Height()};
    // A parent_size of 0,0 means there was no earlier layout, so the first call only records the
    // container's size.
    if (relative->parent_size.cx != 0 || relative->parent_size.cy != 0) {
      long long grow_x = now.cx - relative->parent_size.cx;
      long long grow_y = now.cy - relative->parent_size.cy;
      x += grow_x * relative->move_x / 100;
      y += grow_y * relative->move_y / 100;
      width += grow_x * relative->zoom_x / 100;
      height += grow_y * relative->zoom_y / 100;
    }
    relative->parent_size = now;
  }
  long long left, right, top, bottom;
  // A non-negative offset is measured from the left edge and the size extends right; a negative
  // offset is measured from the right edge and the size extends left, so x = -10 with width 20 in
  // 0..100 gives 70..90.
  if (x >= 0) {
    left = container.left + x;
    right = left + width;
  } else {
    right = container.right + x;
    left = right - width;
  }
  if (y >= 0) {
    top = container.top + y;
    bottom = top + height;
  } else {
    bottom = container.bottom + y;
    top = bottom - height;
  }
  return SkinRect{Clamp(left), Clamp(top), Clamp(right), Clamp(bottom)};
}

// Keeps measuring from the edge the old position named: with an old negative x, rect.right is
// measured from container.right, so a child at 170..190 in 0..200 keeps -10.
SkinSize FloatingPositionFrom(const SkinRect& container, const SkinRect& rect, SkinSize old_xy) {
  SkinSize xy;
  xy.cx = Clamp(old_xy.cx >= 0 ? static_cast<long long>(rect.left) - container.left
                               : static_cast<long long>(rect.right) - container.right);
  xy.cy = Clamp(old_xy.cy >= 0 ? static_cast<long long>(rect.top) - container.top
                               : static_cast<long long>(rect.bottom) - container.bottom);
  return xy;
}

}  // namespace SkinUI
