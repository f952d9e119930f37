/*
 * Turns window.open feature strings into CefPopupFeatures and a disposition.
 */
#include "browser/popup_features.h"

#include <cstdlib>

namespace korvac::runtime {

PopupShape ParsePopupFeatures(const std::vector<std::string>& list) {
  PopupShape shape;
  CefPopupFeatures& features = shape.features;
  bool popup_like = false;
  for (const std::string& f : list) {
    size_t eq = f.find('=');
    std::string key = f.substr(0, eq);
    // A bare key counts as 1, and atoi yields 0 for text that is no number: "width=400" sets width
    // 400 and marks a popup, "popup" alone is 1, "popup=0" changes nothing. Keys match
    // case-sensitively, unknown ones are ignored and later entries overwrite earlier ones.
    int value = eq == std::string::npos ? 1 : atoi(f.c_str() + eq + 1);
    if (key == "left" || key == "screenx")
      features.x = value, features.xSet = 1, popup_like = true;
    else if (key == "top" || key == "screeny")
      features.y = value, features.ySet = 1, popup_like = true;
    else if (key == "width" || key == "innerwidth")
      features.width = value, features.widthSet = 1, popup_like = true;
    else if (key == "height" || key == "innerheight")
      features.height = value, features.heightSet = 1, popup_like = true;
    else if (key == "popup")
      popup_like = popup_like || value != 0;
    else if (key == "menubar")
      features.menuBarVisible = value;
    else if (key == "status")
      features.statusBarVisible = value;
    else if (key == "toolbar")
      features.toolBarVisible = value;
    else if (key == "scrollbars")
      features.scrollbarsVisible = value;
  }
  // Any place, size or non-zero popup makes a popup; otherwise a foreground tab.
  shape.disposition = popup_like ? WOD_NEW_POPUP : WOD_NEW_FOREGROUND_TAB;
  return shape;
}

}  // namespace korvac::runtime
