/*
 * A push button driven by the state_ bitmask of hot, pushed, captured, focused and disabled bits.
 * DoEvent turns mouse and key events into bit changes and repaints, and a full click or Space or
 * Enter goes through Activate, which sends "click" through the host. At paint time
 * PaintStatusImage and PaintText first copy focus and enabling into state_, then pick one state
 * picture and one text colour by a fixed priority. Markup attributes arrive through SetAttribute,
 * and names the button does not know go on to CLabelUI.
 */
#include "skin/button.h"

#include <cstring>

#include "skin/markup_values.h"
#include "skin/render.h"
#include "skin/skin_host.h"

namespace SkinUI {

// A button's text is one centred line unless markup changes the style later.
CButtonUI::CButtonUI() { text_style_ = kTextSingleLine | kTextVCenter | kTextCenter; }

void* CButtonUI::GetInterface(const char* name) {
  if (std::strcmp(name, "Button") == 0) return this;
  return CLabelUI::GetInterface(name);
}

// Built from zero rather than from the label's flags: a tab stop only while keyboard-enabled, and
// cursor handling only while enabled.
UINT CButtonUI::GetControlFlags() const {
  UINT flags = 0;
  if (IsKeyboardEnabled()) flags |= kControlFlagTabStop;
  if (IsEnabled()) flags |= kControlFlagSetCursor;
  return flags;
}

// The base class decides whether activation is allowed; without a host nothing is sent, yet the
// call still reports success.
bool CButtonUI::Activate() {
  if (!CControlUI::Activate()) return false;
  if (host_ != nullptr) host_->SendNotify(this, "click");
  return true;
}

void CButtonUI::SetEnabled(bool enabled) {
  CControlUI::SetEnabled(enabled);
  // Dropping every bit, kStateCaptured included, means a button disabled mid-press is not drawn
  // pressed and its later release cannot click.
  if (!IsEnabled()) state_ = 0;
}

void CButtonUI::DoEvent(InputEventUI& event) {
  // With mouse input turned off, mouse events go to the parent, so the container under the button
  // handles them as if the button were not there.
  if (!IsMouseEnabled() && IsMouseEvent(event.type)) {
    if (parent_ != nullptr) {
      parent_->DoEvent(event);
    } else {
      CLabelUI::DoEvent(event);
    }
    return;
  }
  // Worked out once from event.mouse against the control's rectangle; only the mouse cases below
  // read it.
  const bool inside = ::PtInRect(&item_, event.mouse) != FALSE;
  switch (event.type) {
    case kEventSetFocus:
    case kEventKillFocus:
      CLabelUI::DoEvent(event);  // keeps the focused flag and invalidates
      return;
    case kEventKeyDown:
      // Only Space and Enter click; any other key falls through to the label at the end.
      if (IsKeyboardEnabled() && (event.key == VK_SPACE || event.key == VK_RETURN)) {
        Activate();
        return;
      }
      break;
    // A double click counts as a press. kStateCaptured records that the press began on this
    // button, and the move and release cases act only while it is set.
    case kEventButtonDown:
    case kEventDblClick:
      if (inside && IsEnabled()) {
        state_ |= kStatePushed | kStateCaptured;
        Invalidate();
      }
      return;
    case kEventMouseMove:
      // While captured, the pushed bit follows the pointer, so dragging out shows the button
      // released and dragging back shows it pushed again.
      if (state_ & kStateCaptured) {
        if (inside) {
          state_ |= kStatePushed;
        } else {
          state_ &= ~kStatePushed;
        }
        Invalidate();
      }
      return;
    case kEventButtonUp:
      if (state_ & kStateCaptured) {
        // Cleared before the click: its listener may hide or disable us.
        state_ &= ~(kStatePushed | kStateCaptured);
        Invalidate();
        // A release outside, or one whose press began elsewhere, gives no click.
        if (inside) Activate();
      }
      return;
    case kEventContextMenu:
      if (IsContextMenuUsed()) {
        // The message's wparam and lparam are passed on with the "menu" notice unchanged.
        if (host_ != nullptr) host_->SendNotify(this, "menu", event.wparam, event.lparam);
      }
      return;
    case kEventMouseEnter:
      // A disabled button never turns hot.
      if (IsEnabled()) {
        state_ |= kStateHot;
        Invalidate();
      }
      return;
    case kEventMouseLeave:
      if (IsEnabled()) {
        state_ &= ~kStateHot;
        Invalidate();
      }
      return;
    case kEventSetCursor:
      ::SetCursor(::LoadCursor(nullptr, IDC_HAND));
      // Returns without the label, so its cursor handling cannot replace the hand.
      return;
    default:
      break;
  }
  // Reached by unhandled keys and by event types the switch does not name.
  CLabelUI::DoEvent(event);
}

// Each picture setter stores the image string and repaints; DrawStateImage may clear it later.
void CButtonUI::SetNormalImage(const char* image) {
  normal_image_ = image;
  Invalidate();
}
void CButtonUI::SetHotImage(const char* image) {
  hot_image_ = image;
  Invalidate();
}
void CButtonUI::SetPushedImage(const char* image) {
  pushed_image_ = image;
  Invalidate();
}
void CButtonUI::SetFocusedImage(const char* image) {
  focused_image_ = image;
  Invalidate();
}
void CButtonUI::SetDisabledImage(const char* image) {
  disabled_image_ = image;
  Invalidate();
}

// Names match exactly and are case-sensitive. The hot and pushed fore pictures repaint, but the
// colours are only stored and show at the next paint.
void CButtonUI::SetAttribute(const char* name, const char* value) {
  auto is = [name](const char* attribute) { return std::strcmp(name, attribute) == 0; };
  if (is("normalimage")) {
    SetNormalImage(value);
  } else if (is("hotimage")) {
    SetHotImage(value);
  } else if (is("pushedimage")) {
    SetPushedImage(value);
  } else if (is("focusedimage")) {
    SetFocusedImage(value);
  } else if (is("disabledimage")) {
    SetDisabledImage(value);
  } else if (is("foreimage")) {
    SetForeImage(value);
  } else if (is("hotforeimage")) {
    hot_fore_image_ = value;
    Invalidate();
  } else if (is("pushedforeimage")) {
    pushed_fore_image_ = value;
    Invalidate();
  } else if (is("hotbkcolor")) {
    hot_bk_color_ = ParseColor(value);
  } else if (is("hottextcolor")) {
    hot_text_color_ = ParseColor(value);
  } else if (is("pushedtextcolor")) {
    pushed_text_color_ = ParseColor(value);
  } else if (is("focusedtextcolor")) {
    focused_text_color_ = ParseColor(value);
  } else {
    CLabelUI::SetAttribute(name, value);
  }
}

SIZE CButtonUI::EstimateSize(SIZE available) {
  // A fixed height, or no host to measure a font with, leaves sizing to the base class.
  if (fixed_size_.cy != 0 || host_ == nullptr) return CControlUI::EstimateSize(available);
  const TFontInfo* font = host_->GetFontInfo(font_);
  // The fixed width is kept and the height is the font's plus 8; with a 16-pixel font that is 24,
  // and with no font info it is 8.
  return SIZE{fixed_size_.cx, (font ? font->metrics.tmHeight : 0) + 8};
}

void CButtonUI::DrawStateImage(HDC dc, std::string& image) {
  // Clearing a picture that failed to draw makes later paints skip it, so the chain in
  // PaintStatusImage falls to the next state's picture.
  if (!DrawImage(dc, image.c_str())) image.clear();
}

void CButtonUI::PaintStatusImage(HDC dc) {
  // Refreshed on every paint so the priority below sees the control's focus and enabling as they
  // are now.
  if (IsFocused()) {
    state_ |= kStateFocused;
  } else {
    state_ &= ~kStateFocused;
  }
  if (!IsEnabled()) {
    state_ |= kStateDisabled;
  } else {
    state_ &= ~kStateDisabled;
  }
  // Priority: disabled, pushed, hot picture, hot colour, focused, normal; the first state that is
  // set and has a picture wins.
  std::string* fore = &fore_image_;
  if ((state_ & kStateDisabled) && !disabled_image_.empty()) {
    DrawStateImage(dc, disabled_image_);
  } else if ((state_ & kStatePushed) && !pushed_image_.empty()) {
    DrawStateImage(dc, pushed_image_);
    if (!pushed_fore_image_.empty()) fore = &pushed_fore_image_;
  } else if ((state_ & kStateHot) && !hot_image_.empty()) {
    DrawStateImage(dc, hot_image_);
    if (!hot_fore_image_.empty()) fore = &hot_fore_image_;
  } else if ((state_ & kStateHot) && hot_bk_color_ != 0) {
    Render::DrawColor(dc, paint_, AdjustColor(hot_bk_color_));
    return;
  } else if ((state_ & kStateFocused) && !focused_image_.empty()) {
    DrawStateImage(dc, focused_image_);
  } else if (!normal_image_.empty()) {
    DrawStateImage(dc, normal_image_);
  }
  // The fore picture is the one chosen above, or the label's own when the state has none.
  if (!fore->empty()) DrawStateImage(dc, *fore);
}

uint32_t CButtonUI::StateTextColor() const {
  // The enabled or disabled colour is the base; pushed, then hot, then focused override it, and
  // zero counts as unset.
  uint32_t color = IsEnabled() ? text_color_ : disabled_text_color_;
  if ((state_ & kStatePushed) && pushed_text_color_ != 0) {
    color = pushed_text_color_;
  } else if ((state_ & kStateHot) && hot_text_color_ != 0) {
    color = hot_text_color_;
  } else if ((state_ & kStateFocused) && focused_text_color_ != 0) {
    color = focused_text_color_;
  }
  return color;
}

void CButtonUI::PaintButtonText(HDC dc, uint32_t color) {
  if (host_ == nullptr) return;
  // Zero colours are filled once from the host's defaults and kept, so later paints skip the host
  // call.
  if (text_color_ == 0) text_color_ = host_->GetDefaultFontColor();
  if (disabled_text_color_ == 0) disabled_text_color_ = host_->GetDefaultDisabledColor();
  // A zero colour from the caller falls back to the enabled or disabled colour.
  if (color == 0) color = IsEnabled() ? text_color_ : disabled_text_color_;
  DrawPlainText(dc, TextRect(), GetText(), color, host_->GetFont(font_), text_style_);
}

void CButtonUI::PaintText(HDC dc) {
  // Refreshed here as well, so the text colour does not depend on PaintStatusImage having run
  // first.
  if (IsFocused()) {
    state_ |= kStateFocused;
  } else {
    state_ &= ~kStateFocused;
  }
  PaintButtonText(dc, StateTextColor());
}

}  // namespace SkinUI
