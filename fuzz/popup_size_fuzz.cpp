// Popup addresses as a page writes them: the size fields read from the
// address, and the placement computed from them over openers anywhere in
// the coordinate space.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "client/popup_placement.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view url(reinterpret_cast<const char*>(data), size);
  const std::optional<korvac::PopupSize> popup = korvac::PopupSizeFromUrl(url);
  if (!popup) return 0;
  if (popup->width < 1 || popup->height < 1) std::abort();  // a size is never empty
  const korvac::ScreenRect openers[] = {
      {0, 0, 1614, 936},
      {INT_MIN, INT_MIN, INT_MAX, INT_MAX},
      {INT_MAX, INT_MAX, INT_MIN, INT_MIN},
      {-32000, -32000, -31840, -31972},  // a minimised window's rectangle
  };
  for (const korvac::ScreenRect& opener : openers) {
    const korvac::PopupPlacement placed = korvac::CenterOver(opener, *popup);
    if (placed.width != popup->width || placed.height != popup->height) std::abort();
  }
  return 0;
}
