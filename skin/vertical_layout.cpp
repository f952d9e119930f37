/*
 * Gives the vertical stack its interface name, markup attributes and control flags. SetPos sets
 * the rectangle through CControlUI::SetPos and then calls LayoutStacked(false); events and
 * post-painting go to the container unchanged.
 */
#include "skin/vertical_layout.h"

#include <cstring>

#include "skin/markup_values.h"

namespace SkinUI {

void* CVerticalLayoutUI::GetInterface(const char* name) {
  if (std::strcmp(name, "VerticalLayout") == 0) return this;
  return CContainerUI::GetInterface(name);
}

UINT CVerticalLayoutUI::GetControlFlags() const {
  // Cursor handling is asked for only while the layout is enabled and has a nonzero separator
  // size; otherwise no flags are returned.
  return IsEnabled() && sep_size_ != 0 ? static_cast<UINT>(kControlFlagSetCursor) : 0u;
}

void CVerticalLayoutUI::SetPos(RECT rect) {
  CControlUI::SetPos(rect);
  LayoutStacked(false);
}

void CVerticalLayoutUI::DoEvent(InputEventUI& event) {
  CContainerUI::DoEvent(event);
}

void CVerticalLayoutUI::SetAttribute(const char* name, const char* value) {
  if (std::strcmp(name, "sepheight") == 0) {
    sep_size_ = ParseNumber(value);
  } else if (std::strcmp(name, "sepimm") == 0) {
    sep_immediate_ = ParseBool(value);
  } else {
    CContainerUI::SetAttribute(name, value);
  }
}

void CVerticalLayoutUI::DoPostPaint(HDC dc, const RECT& paint) {
  CContainerUI::DoPostPaint(dc, paint);
}

}  // namespace SkinUI
