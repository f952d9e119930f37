#pragma once

#include <string>
#include <vector>

#include "include/internal/cef_types.h"
#include "include/internal/cef_types_wrappers.h"

namespace korvac::runtime {

// What a page's window.open features ("width=400", "popup") ask of the new
// window: its place and size, its bars, and whether it is a popup rather
// than a tab (a place, a size or "popup" make it one).
struct PopupShape {
  CefPopupFeatures features;
  cef_window_open_disposition_t disposition = WOD_NEW_FOREGROUND_TAB;
};

PopupShape ParsePopupFeatures(const std::vector<std::string>& features);

}  // namespace korvac::runtime
