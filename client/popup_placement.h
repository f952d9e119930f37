#pragma once

#include <optional>
#include <string_view>

namespace korvac {

struct PopupSize {
  int width = 0;
  int height = 0;
};

struct ScreenRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

struct PopupPlacement {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// The front end asks for a popup's size by putting "width=N" and "height=N"
// anywhere in its URL (unanchored: "maxwidth=300" counts as 300). Both must be
// whole numbers of at least 1 that fit an int, written in at most ten
// digits; anything else (a missing size, zero, no digits, an overlong
// number) gives no size, and the runtime's own placement stays in force.
std::optional<PopupSize> PopupSizeFromUrl(std::string_view utf8_url);

// Centres a popup of the given size over the opener's outer rectangle. A
// popup larger than its opener overhangs it on both sides.
PopupPlacement CenterOver(const ScreenRect& opener, PopupSize size);

}  // namespace korvac
