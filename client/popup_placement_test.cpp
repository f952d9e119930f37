#include "client/popup_placement.h"

#include <gtest/gtest.h>

#include <string>

#include "fuzz/regression_inputs.h"

namespace korvac {
namespace {

TEST(PopupPlacementTest, SizeFromUrl) {
  struct Case {
    const char* url;
    int width;  // 0: no size, the runtime's placement stays
    int height;
  } cases[] = {
      {"http://h/p?width=800&height=600", 800, 600},
      {"http://h/p?height=600&width=800", 800, 600},           // order does not matter
      {"http://h/p?maxwidth=300&maxheight=200", 300, 200},     // unanchored search
      {"http://h/p?maxwidth=300&width=800&height=1", 300, 1},  // leftmost match wins
      {"http://h/p/width=5/height=7", 5, 7},                   // anywhere, not only the query
      {"http://h/p?width=0800&height=0600", 800, 600},         // leading zeros
      {"http://h/p?width=800", 0, 0},                          // height missing
      {"http://h/p?height=600", 0, 0},                         // width missing
      {"http://h/p?width=0&height=600", 0, 0},                 // zero
      {"http://h/p?width=800&height=0", 0, 0},
      {"http://h/p?width=&height=600", 0, 0},  // no digits: malformed
      {"http://h/p?width=abc&height=600", 0, 0},
      {"http://h/p?width=-5&height=600", 0, 0},                 // the sign is not a digit
      {"http://h/p?width=2147483647&height=1", 2147483647, 1},  // largest int
      {"http://h/p?width=2147483648&height=600", 0, 0},         // one past: malformed
      {"http://h/p?width=99999999999999999999999&height=600", 0, 0},
      {"http://h/p?width=0000000800&height=600", 800, 600},  // ten digits
      {"http://h/p?width=00000000800&height=600", 0, 0},     // eleven: past the cap
      {"http://h/p?width=800&height=", 0, 0},                // digits missing at the end
      {"http://h/p?WIDTH=800&HEIGHT=600", 0, 0},  // case-sensitive
      {"", 0, 0},
  };
  for (const Case& c : cases) {
    const std::optional<PopupSize> size = PopupSizeFromUrl(c.url);
    if (c.width == 0) {
      EXPECT_FALSE(size.has_value()) << c.url;
    } else {
      ASSERT_TRUE(size.has_value()) << c.url;
      EXPECT_EQ(size->width, c.width) << c.url;
      EXPECT_EQ(size->height, c.height) << c.url;
    }
  }
}

TEST(PopupPlacementTest, NumbersOfAnyLengthGiveNoSizeAndTakeDownNothing) {
  // A parser that recursed once per digit overflowed the stack on these.
  const std::string digits(100000, '9');
  EXPECT_FALSE(PopupSizeFromUrl("http://h/p?width=" + digits + "&height=600"));
  EXPECT_FALSE(PopupSizeFromUrl("http://h/p?width=800&height=" + digits));
  EXPECT_FALSE(PopupSizeFromUrl("http://h/p?width=" + std::string(100000, '0') + "800&height=6"));
  std::string fields;
  for (int i = 0; i < 20000; ++i) fields += "width=";
  EXPECT_FALSE(PopupSizeFromUrl(fields));
}

TEST(PopupPlacementTest, FuzzRegressionsGiveNoSize) {
  const std::vector<std::string> inputs = korvac_fuzz::RegressionInputs("popup_size");
  ASSERT_FALSE(inputs.empty()) << "the regression inputs were not found";
  for (const std::string& input : inputs) {
    EXPECT_FALSE(PopupSizeFromUrl(input).has_value()) << input.substr(0, 80);
  }
}

TEST(PopupPlacementTest, CentredOverTheOpener) {
  struct Case {
    ScreenRect opener;
    PopupSize size;
    PopupPlacement expected;
  } cases[] = {
      {{100, 50, 1714, 986}, {800, 600}, {507, 218, 800, 600}},
      // Odd leftovers truncate toward zero.
      {{0, 0, 101, 101}, {50, 50}, {25, 25, 50, 50}},
      // Larger than the opener: overhangs it, again truncating toward zero.
      {{0, 0, 100, 100}, {301, 301}, {-100, -100, 301, 301}},
      // An opener partly off-screen to the left and top.
      {{-500, -300, 300, 300}, {200, 100}, {-200, -50, 200, 100}},
      // Sizes at the edge of int do not overflow.
      {{0, 0, 100, 100},
       {2147483647, 2147483647},
       {-1073741773, -1073741773, 2147483647, 2147483647}},
  };
  for (const Case& c : cases) {
    const PopupPlacement placed = CenterOver(c.opener, c.size);
    EXPECT_EQ(placed.x, c.expected.x);
    EXPECT_EQ(placed.y, c.expected.y);
    EXPECT_EQ(placed.width, c.expected.width);
    EXPECT_EQ(placed.height, c.expected.height);
  }
}

}  // namespace
}  // namespace korvac
