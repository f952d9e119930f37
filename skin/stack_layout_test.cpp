/*
 * Tests LayoutStack and the floating-child helpers using sizes from an installer window and
 * several edge cases. Layout supplies an estimate that returns each child's fixed size, so a child
 * whose fixed extent along the stacking axis is 0 is adjustable. Tall and Wide make children that
 * are fixed along one axis only. The case table pairs each content rectangle and list of children
 * with the rectangles expected.
 */
#include "skin/stack_layout.h"

#include <gtest/gtest.h>

#include <vector>

namespace SkinUI {
namespace {

// Children that ask for their fixed size, as CControlUI::EstimateSize does.
StackResult Layout(bool horizontal, SkinRect content, const std::vector<StackChild>& children, int padding = 0) {
  // The available size equals the content size, and the estimate ignores the size it is given, so
  // both passes of LayoutStack see the same answers.
  return LayoutStack(horizontal, content, SkinSize{content.Width(), content.Height()}, padding, children,
                     [&children](size_t i, SkinSize) {
                       return SkinSize{children[i].fixed_width, children[i].fixed_height};
                     });
}

StackChild Tall(int height) {
  StackChild child;
  child.fixed_height = height;
  return child;
}
StackChild Wide(int width) {
  StackChild child;
  child.fixed_width = width;
  return child;
}

struct StackCase {
  const char* comment;
  bool horizontal;
  SkinRect content;
  std::vector<StackChild> children;
  std::vector<SkinRect> expected;
};

TEST(StackLayout, SharesTheRemainderAsTheSkinsNeed) {
  StackChild padded = Tall(20);
  padded.padding.bottom = 5;
  StackChild limited;  // adjustable, limited to 30
  limited.max_height = 30;
  // In the overflow case 541 - 550 = -9 floors the filler's share at 0, so the last child runs
  // from 300 to 550; the limited filler's share of 90 is cut to its maximum of 30.
  const StackCase cases[] = {
      {"installer window: banner 355, filler, bar 45 in 402", false, {0, 0, 541, 402},
       {Tall(355), Tall(0), Tall(45)},
       {{0, 0, 541, 355}, {0, 355, 541, 357}, {0, 357, 541, 402}}},
      {"300, filler, 50 in 351 leaves the filler 1", false, {0, 0, 541, 351},
       {Tall(300), Tall(0), Tall(50)},
       {{0, 0, 541, 300}, {0, 300, 541, 301}, {0, 301, 541, 351}}},
      {"two adjustables share 101 as 50 and 51", false, {0, 0, 10, 101},
       {Tall(0), Tall(0)},
       {{0, 0, 10, 50}, {0, 50, 10, 101}}},
      {"bottom padding lies inside the child's rectangle", false, {0, 0, 10, 100},
       {padded, Tall(10)},
       {{0, 0, 10, 25}, {0, 25, 10, 35}}},
      {"children wider than the row: the adjustable one gets 0 and the last runs past", true, {0, 0, 541, 45},
       {Wide(300), Wide(0), Wide(250)},
       {{0, 0, 300, 45}, {300, 0, 300, 45}, {300, 0, 550, 45}}},
      {"an adjustable child keeps its maximum", false, {0, 0, 10, 100},
       {limited, Tall(10)},
       {{0, 0, 10, 30}, {0, 30, 10, 40}}},
      {"content offset by the inset", true, {5, 7, 105, 47},
       {Wide(20), Wide(0)},
       {{5, 7, 25, 47}, {25, 7, 105, 47}}},
  };
  // Every child in these cases is visible and stacked, so each must be placed.
  for (const StackCase& c : cases) {
    SCOPED_TRACE(c.comment);
    StackResult result = Layout(c.horizontal, c.content, c.children);
    ASSERT_EQ(result.rects.size(), c.expected.size());
    for (size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_TRUE(result.placed[i]);
      EXPECT_EQ(result.rects[i], c.expected[i]) << "child " << i << ": " << result.rects[i].left << ","
                                                << result.rects[i].top << "," << result.rects[i].right << ","
                                                << result.rects[i].bottom;
    }
  }
}

TEST(StackLayout, ChildPaddingSeparatesAndInvisibleOrFloatingChildrenTakeNoRoom) {
  StackChild hidden = Tall(50);
  hidden.visible = false;
  StackChild floating = Tall(50);
  floating.floating = true;
  // The hidden and floating children add neither extent nor a gap, so the fourth child starts at
  // 10 + 4 = 14 and `needed` is 10 + 4 + 10 = 24.
  StackResult result = Layout(false, {0, 0, 10, 100}, {Tall(10), hidden, floating, Tall(10)}, 4);
  EXPECT_FALSE(result.placed[1]);
  EXPECT_FALSE(result.placed[2]);
  EXPECT_EQ(result.rects[0], (SkinRect{0, 0, 10, 10}));
  EXPECT_EQ(result.rects[3], (SkinRect{0, 14, 10, 24}));
  EXPECT_EQ(result.needed, 24);
}

TEST(StackLayout, CrossSizeIsFixedOrFillsLessPaddingWithinLimits) {
  StackChild fixed = Tall(10);
  fixed.fixed_width = 30;
  StackChild padded = Tall(10);
  padded.padding = {3, 0, 4, 0};
  StackChild capped = Tall(10);
  capped.max_width = 50;
  // The first child is fixed at a width of 30; paddings of 3 and 4 leave 100 - 7 = 93 starting at
  // 3; and max_width 50 cuts the filled width of 100 down to 50.
  StackResult result = Layout(false, {0, 0, 100, 100}, {fixed, padded, capped});
  EXPECT_EQ(result.rects[0], (SkinRect{0, 0, 30, 10}));
  EXPECT_EQ(result.rects[1], (SkinRect{3, 10, 96, 20}));
  EXPECT_EQ(result.rects[2], (SkinRect{0, 20, 50, 30}));
}

TEST(StackLayout, AbsurdSizesDoNotOverflow) {
  std::vector<StackChild> children(1000, Tall(32767));
  // Each child is limited to max_height 9999, so the last top is 999 * (9999 + 32767) = 42723234,
  // which must stay positive and below 2^30.
  StackResult result = Layout(false, {0, 0, 100, 100}, children, 32767);
  EXPECT_LT(result.rects.back().top, 1 << 30);
  EXPECT_GT(result.rects.back().top, 0);
}

TEST(FloatingPlacement, MeasuresFromTheEdgeTheSignNames) {
  const SkinRect banner{0, 0, 541, 355};
  // Non-negative positions are offsets from the left and top edges, with the size extending right
  // and down.
  EXPECT_EQ(PlaceFloating(banner, {0, 339}, {538, 16}, nullptr), (SkinRect{0, 339, 538, 355}));
  EXPECT_EQ(PlaceFloating(banner, {15, 112}, {518, 109}, nullptr), (SkinRect{15, 112, 533, 221}));
  // Negative: from the right and bottom edges; it stays anchored there
  // when the container grows.
  EXPECT_EQ(PlaceFloating({0, 0, 100, 100}, {-10, -5}, {20, 30}, nullptr), (SkinRect{70, 65, 90, 95}));
  // The same negative position in a larger container keeps the same distances to the right and
  // bottom edges.
  EXPECT_EQ(PlaceFloating({0, 0, 200, 150}, {-10, -5}, {20, 30}, nullptr), (SkinRect{170, 115, 190, 145}));
  EXPECT_EQ(FloatingPositionFrom({0, 0, 200, 150}, {170, 115, 190, 145}, {-10, -5}), (SkinSize{-10, -5}));
  EXPECT_EQ(FloatingPositionFrom({10, 10, 200, 150}, {30, 40, 50, 60}, {0, 0}), (SkinSize{20, 30}));
}

TEST(FloatingPlacement, RelativeChildrenFollowTheContainersGrowth) {
  // move_x is 50, move_y 0, zoom_x 100 and zoom_y 50, all in percent.
  RelativePos relative{true, {}, 50, 0, 100, 50};
  // The first layout only records the container's size.
  EXPECT_EQ(PlaceFloating({0, 0, 100, 100}, {10, 10}, {20, 20}, &relative), (SkinRect{10, 10, 30, 30}));
  EXPECT_EQ(relative.parent_size, (SkinSize{100, 100}));
  // Grown by 40 x 20: moved by half of 40, widened by 40, heightened by 10.
  EXPECT_EQ(PlaceFloating({0, 0, 140, 120}, {10, 10}, {20, 20}, &relative), (SkinRect{30, 10, 90, 40}));
  // Each call replaces parent_size, so the next growth is measured from 140 x 120.
  EXPECT_EQ(relative.parent_size, (SkinSize{140, 120}));
}

}  // namespace
}  // namespace SkinUI
