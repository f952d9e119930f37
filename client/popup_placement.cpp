#include "client/popup_placement.h"

#include <cstdint>
#include <limits>
#include <regex>
#include <string>

namespace korvac {
namespace {

// The first match of the pattern, anywhere in the URL; std::nullopt when the
// pattern matches but its digits do not make a usable number.
std::optional<int> SizeField(const std::string& url, const std::regex& pattern) {
  std::smatch match;
  if (!std::regex_search(url, match, pattern)) return 0;
  const std::string digits = match[1].str();
  if (digits.empty()) return std::nullopt;
  int64_t value = 0;
  for (const char digit : digits) {
    value = value * 10 + (digit - '0');
    if (value > std::numeric_limits<int32_t>::max()) return std::nullopt;
  }
  return static_cast<int>(value);
}

int ClampToInt(int64_t value) {
  if (value < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  return static_cast<int>(value);
}

}  // namespace

std::optional<PopupSize> PopupSizeFromUrl(std::string_view utf8_url) {
  static const std::regex kWidth("width=([0-9]*)", std::regex::ECMAScript);
  static const std::regex kHeight("height=([0-9]*)", std::regex::ECMAScript);
  const std::string url(utf8_url);
  const std::optional<int> width = SizeField(url, kWidth);
  const std::optional<int> height = SizeField(url, kHeight);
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
