/*
 * Stacks its children in a row and adds two markup attributes, sepwidth and sepimm. Everything
 * else (events, painting, other attributes) goes to the container base.
 */
#include "skin/horizontal_layout.h"

#include <cstring>

#include "skin/markup_values.h"

namespace SkinUI {

void* CHorizontalLayoutUI::GetInterface(const char* name) {
  if (std::strcmp(name, "HorizontalLayout") == 0) return this;
  return CContainerUI::GetInterface(name);
}

UINT CHorizontalLayoutUI::GetControlFlags() const {
  // Asks for the set-cursor flag only while the control is enabled and sepwidth gave a nonzero
  // separator size.
  return IsEnabled() && sep_size_ != 0 ? static_cast<UINT>(kControlFlagSetCursor) : 0u;
}

void CHorizontalLayoutUI::SetPos(RECT rect) {
  CControlUI::SetPos(rect);
  LayoutStacked(true);
}

void CHorizontalLayoutUI::DoEvent(InputEventUI& event) {
  CContainerUI::DoEvent(event);
}

void CHorizontalLayoutUI::SetAttribute(const char* name, const char* value) {
  if (std::strcmp(name, "sepwidth") == 0) {
    sep_size_ = ParseNumber(value);
  } else if (std::strcmp(name, "sepimm") == 0) {
    sep_immediate_ = ParseBool(value);
  } else {
    CContainerUI::SetAttribute(name, value);
  }
}

void CHorizontalLayoutUI::DoPostPaint(HDC dc, const RECT& paint) {
  CContainerUI::DoPostPaint(dc, paint);
}

}  // namespace SkinUI
