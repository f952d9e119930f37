#include "client/popup_placement.h"

#include <cstdint>
#include <limits>

namespace korvac {
namespace {

// Digits of the largest int; a longer number is no window size.
constexpr size_t kMaxSizeDigits = 10;

// The number after the first "<name>" anywhere in the URL: 0 when the URL
// holds no such field, std::nullopt when its digits are missing, more than
// kMaxSizeDigits or beyond the largest int. A search and one forward scan
// that stops at the cap: no backtracking, no recursion, so an address of any
// length from a page costs time in proportion to its length and no stack.
std::optional<int> SizeField(std::string_view url, std::string_view name) {
  const size_t field = url.find(name);
  if (field == std::string_view::npos) return 0;
  const std::string_view rest = url.substr(field + name.size());
  size_t digits = 0;
  int64_t value = 0;
  for (; digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9'; ++digits) {
    if (digits == kMaxSizeDigits) return std::nullopt;
    value = value * 10 + (rest[digits] - '0');
  }
  if (digits == 0 || value > std::numeric_limits<int32_t>::max()) return std::nullopt;
  return static_cast<int>(value);
}

int ClampToInt(int64_t value) {
  if (value < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  return static_cast<int>(value);
}

}  // namespace

std::optional<PopupSize> PopupSizeFromUrl(std::string_view utf8_url) {
  const std::optional<int> width = SizeField(utf8_url, "width=");
  const std::optional<int> height = SizeField(utf8_url, "height=");
  if (!width || !height || *width < 1 || *height < 1) return std::nullopt;
  return PopupSize{*width, *height};
}

PopupPlacement CenterOver(const ScreenRect& opener, PopupSize size) {
  // 64-bit arithmetic: an opener far off-screen and a huge popup must not
  // overflow; C++ division truncates toward zero as the placement expects.
  const int64_t x = opener.left + (int64_t{opener.right} - opener.left - size.width) / 2;
  const int64_t y = opener.top + (int64_t{opener.bottom} - opener.top - size.height) / 2;
  return PopupPlacement{ClampToInt(x), ClampToInt(y), size.width, size.height};
}

}  // namespace korvac
