/*
 * Hosts an edit field whose text, caret and input are run by a windowless text-services object
 * (CTxtWinHost) drawing into the skin host's window. Setters and attributes store values in
 * settings_ and text_, and DoInit later builds the text object from them; once that object exists,
 * each setter also forwards its change. DoInit also registers the control as a message filter, so
 * MessageHandler sees raw window messages and claims mouse, key and context-menu messages for the
 * text services. The text object calls back through the ITextHostOwner methods for its area,
 * repaints, timers, capture and focus. Without text services the control paints and handles events
 * as a plain container.
 */
#include "skin/rich_edit.h"

#include <windowsx.h>

#include <cstring>

#include "common/text.h"
#include "skin/gdi_handles.h"
#include "skin/markup_values.h"
#include "skin/render.h"
#include "skin/skin_host.h"

namespace SkinUI {

CRichEditUI::CRichEditUI() = default;

CRichEditUI::~CRichEditUI() {
  // Only a filter that DoInit registered is removed.
  if (filtering_ && host_ != nullptr) host_->RemoveMessageFilter(this);
}

void* CRichEditUI::GetInterface(const char* name) {
  if (std::strcmp(name, "RichEdit") == 0) return this;
  // The skin host asks this before it moves the focus on Tab.
  if (std::strcmp(name, "WantTab") == 0) return want_tab_ ? this : nullptr;
  return CContainerUI::GetInterface(name);
}

UINT CRichEditUI::GetControlFlags() const { return IsEnabled() ? UINT{kControlFlagSetCursor} : 0; }

std::string CRichEditUI::CutToLimit(const char* text) const {
  // The limit counts UTF-16 units, not ANSI bytes, so the cut happens on the wide string; e.g. a
  // limit of 5 turns "ab一二三四" into "ab一二三", five characters but seven bytes.
  return korvac::WideToAnsi(CutToLength(korvac::AnsiToWide(text), settings_.max_length));
}

std::string CRichEditUI::GetText() const {
  // Before the text object exists, or if it could not be created, the stored copy is the text;
  // afterwards the text object holds the live text, including typed input.
  if (!host_text_) return text_;
  return korvac::WideToAnsi(host_text_->GetText());
}

void CRichEditUI::SetText(const char* text) {
  // Cut here so the stored copy already fits the limit when DoInit later hands it to a new text
  // object.
  text_ = CutToLimit(text);
  if (host_text_) host_text_->SetText(korvac::AnsiToWide(text_));
  Invalidate();
}

void CRichEditUI::SetLimitText(LONG length) {
  settings_.max_length = length < 0 ? 0 : length;
  if (host_text_) host_text_->SetMaxLength(settings_.max_length);
}

void CRichEditUI::SetReadOnly(bool readonly) {
  settings_.readonly = readonly;
  if (host_text_) host_text_->SetReadOnly(readonly);
}

void CRichEditUI::SetFont(int index) {
  font_ = index;
  // Without a host only the index is stored; DoInit resolves it to a font later.
  if (host_text_ && host_ != nullptr) host_text_->SetFont(host_->GetFont(font_));
  Invalidate();
}

void CRichEditUI::SetTextColor(uint32_t color) {
  text_color_ = color;
  if (host_text_) host_text_->SetColor(Render::ToColorRef(color));
  Invalidate();
}

void CRichEditUI::SetEnabled(bool enabled) { CContainerUI::SetEnabled(enabled); }

void CRichEditUI::SetPos(RECT rect) {
  CContainerUI::SetPos(rect);
  // The text object reads its area from GetTextRect, so it is told only after the base class has
  // moved item_.
  if (host_text_) host_text_->UpdateTextRect();
}

LRESULT CRichEditUI::SendTextMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  return host_text_ ? host_text_->Send(message, wparam, lparam) : 0;
}

void CRichEditUI::DoInit() {
  // A call made before the control has a host leaves initialised_ false, so a later call can still
  // create the text object.
  if (initialised_ || host_ == nullptr) return;
  initialised_ = true;
  settings_.font = host_->GetFont(font_);
  settings_.color = Render::ToColorRef(text_color_);
  // Text given earlier by SetText or the text attribute becomes the initial content.
  host_text_.reset(CTxtWinHost::Create(this, settings_, korvac::AnsiToWide(text_)));
  if (!host_text_) return;  // no text services: background and border only
  host_text_->Activate();
  // The filter is registered only when the text object exists, which MessageHandler also checks
  // first.
  host_->AddMessageFilter(this);
  filtering_ = true;
}

void CRichEditUI::DoEvent(InputEventUI& event) {
  if (!host_text_) {
    CContainerUI::DoEvent(event);
    return;
  }
  switch (event.type) {
    case kEventSetFocus:
      host_text_->Send(WM_SETFOCUS);
      focused_ = true;
      Invalidate();
      return;
    case kEventKillFocus:
      host_text_->Send(WM_KILLFOCUS);
      focused_ = false;
      Invalidate();
      return;
    // Timers that the text object started through SetTextTimer come back as the control's timer
    // events and are passed on with their id.
    case kEventTimer:
      host_text_->Send(WM_TIMER, event.wparam, event.lparam);
      return;
    case kEventSetCursor: {
      RECT text = GetTextRect();
      // Over the text area the text services set the cursor; over the inset, the container's
      // handling applies.
      if (IsEnabled() && ::PtInRect(&text, event.mouse)) {
        host_text_->services()->OnTxSetCursor(DVASPECT_CONTENT, -1, nullptr, nullptr, host_->GetPaintDC(), nullptr,
                                              &text, event.mouse.x, event.mouse.y);
        return;
      }
      break;
    }
    default:
      break;
  }
  CContainerUI::DoEvent(event);
}

void CRichEditUI::DoPaint(HDC dc, const RECT& paint) {
  CControlUI::DoPaint(dc, paint);
  if (!host_text_) return;
  RECT text = GetTextRect();
  RECT clip;
  if (!::IntersectRect(&clip, &paint_, &text)) return;
  // The clip keeps the text services' drawing inside the text area.
  ScopedDcState state(dc);
  ::IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
  host_text_->Draw(dc, clip, true);
}

void CRichEditUI::SetAttribute(const char* name, const char* value) {
  auto is = [name](const char* attribute) { return std::strcmp(name, attribute) == 0; };
  const bool on = ParseBool(value);
  if (is("vscrollbar")) {
    // Scroll-bar attributes only add style bits, so "false" never clears bits set earlier; they
    // take effect only when DoInit creates the text object.
    if (on) settings_.scroll_bars |= WS_VSCROLL | ES_DISABLENOSCROLL;
  } else if (is("hscrollbar")) {
    if (on) settings_.scroll_bars |= WS_HSCROLL | ES_DISABLENOSCROLL;
  } else if (is("autovscroll")) {
    if (on) settings_.scroll_bars |= ES_AUTOVSCROLL;
  } else if (is("autohscroll")) {
    if (on) settings_.scroll_bars |= ES_AUTOHSCROLL;
  } else if (is("wanttab")) {
    want_tab_ = on;
  } else if (is("wantreturn")) {
    want_return_ = on;
  } else if (is("wantctrlreturn")) {
    want_ctrl_return_ = on;
  } else if (is("rich")) {
    settings_.rich = on;
  } else if (is("multiline")) {
    // Only the literal "false" changes multiline; any other value leaves it as it was.
    if (std::strcmp(value, "false") == 0) settings_.multiline = false;
  } else if (is("readonly")) {
    if (on) SetReadOnly(true);
  } else if (is("password")) {
    if (on) settings_.password = true;
  } else if (is("align")) {
    // Each word is checked in turn, so the last match wins: "left center" gives PFA_CENTER.
    if (std::strstr(value, "left")) settings_.align = PFA_LEFT;
    if (std::strstr(value, "center")) settings_.align = PFA_CENTER;
    if (std::strstr(value, "right")) settings_.align = PFA_RIGHT;
    if (host_text_) host_text_->SetAlign(settings_.align);
  } else if (is("font")) {
    SetFont(ParseNumber(value));
  } else if (is("textcolor")) {
    SetTextColor(ParseColor(value));
  } else {
    CContainerUI::SetAttribute(name, value);
  }
}

bool CRichEditUI::TakesMouse(UINT message, WPARAM wparam, LPARAM lparam) {
  // Wheel messages carry screen coordinates, the other mouse messages client ones, hence the
  // conversion below.
  POINT point{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
  if (message == WM_MOUSEWHEEL || message == WM_MOUSEHWHEEL) ::ScreenToClient(host_->GetPaintWindow(), &point);
  // While the text services hold the capture, every mouse message goes to them, even outside the
  // text area.
  if (host_text_->IsCaptured()) return true;
  // Only Ctrl+wheel goes to the text services; a plain wheel turn is left unclaimed.
  if ((message == WM_MOUSEWHEEL || message == WM_MOUSEHWHEEL) && !(GET_KEYSTATE_WPARAM(wparam) & MK_CONTROL))
    return false;
  RECT text = GetTextRect();
  if (!::PtInRect(&text, point) || host_->IsCaptured()) return false;
  const bool button_down = message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDOWN ||
                           message == WM_RBUTTONDBLCLK || message == WM_MBUTTONDOWN || message == WM_MBUTTONDBLCLK;
  // Button presses must also land on this control itself, not on one lying above it.
  if (button_down && host_->FindControl(point) != this) return false;  // another control lies over us
  if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDOWN) SetFocus();
  return true;
}

LRESULT CRichEditUI::MessageHandler(UINT message, WPARAM wparam, LPARAM lparam, bool& handled) {
  // Each return of 0 here leaves handled untouched, so the message is not claimed.
  if (!host_text_ || host_ == nullptr || !IsVisible() || !IsEnabled()) return 0;
  if (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) {
    if (!TakesMouse(message, wparam, lparam)) return 0;
    if (message == WM_MOUSEMOVE) {
      // The host sees moves too, or the control the mouse came from
      // would stay hot.
      host_text_->Send(message, wparam, lparam);
      return 0;
    }
  } else if ((message >= WM_KEYFIRST && message <= WM_KEYLAST) || message == WM_IME_CHAR) {
    if (host_->GetFocus() != this) return 0;
    const bool tab = wparam == VK_TAB && (message == WM_KEYDOWN || message == WM_CHAR);
    // An unwanted Tab is not claimed, so it can move the focus.
    if (tab && !want_tab_) return 0;
    // A negative GetKeyState value means Ctrl is down. E.g. with wantctrlreturn false, Ctrl+Enter
    // sends "return" and inserts nothing, while plain Enter still inserts a line break.
    if (message == WM_KEYDOWN && wparam == VK_RETURN) {
      const bool ctrl = ::GetKeyState(VK_CONTROL) < 0;
      if (!want_return_ || (ctrl && !want_ctrl_return_)) {
        // The character that the key-down turns into is not the text's either.
        swallow_return_char_ = true;
        handled = true;
        host_->SendNotify(this, "return");
        return 0;
      }
    }
    // The flag clears on the first matching character, so a later wanted Enter inserts normally.
    if (message == WM_CHAR && swallow_return_char_ && (wparam == '\r' || wparam == '\n')) {
      swallow_return_char_ = false;
      handled = true;
      return 0;
    }
    // On an ANSI window the character arrives in the code page and is converted to UTF-16 for the
    // text services; a result of 0 sends nothing.
    if ((message == WM_CHAR || message == WM_IME_CHAR) && !::IsWindowUnicode(host_->GetPaintWindow())) {
      handled = true;
      wchar_t ch = host_text_->AnsiCharToWide(wparam);
      if (ch != 0) host_text_->Send(WM_CHAR, ch, lparam);
      return 0;
    }
  } else if (message == WM_CONTEXTMENU) {
    POINT point{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
    ::ScreenToClient(host_->GetPaintWindow(), &point);
    if (host_->FindControl(point) != this) return 0;
  } else {
    return 0;
  }
  // Whatever reaches here is claimed once the text services have it.
  LRESULT result = host_text_->Send(message, wparam, lparam);
  handled = true;
  return result;
}

// ITextHostOwner

HWND CRichEditUI::GetTextWindow() { return host_ != nullptr ? host_->GetPaintWindow() : nullptr; }

RECT CRichEditUI::GetTextRect() {
  // E.g. item 10,10,290,90 with inset 4 on each side gives 14,14,286,86.
  return RECT{item_.left + inset_.left, item_.top + inset_.top, item_.right - inset_.right,
              item_.bottom - inset_.bottom};
}

void CRichEditUI::InvalidateText(const RECT& rect) {
  RECT part;
  // Repaints are clipped to the control's rectangle; an empty intersection repaints nothing.
  if (host_ != nullptr && ::IntersectRect(&part, &rect, &item_)) host_->Invalidate(part);
}

bool CRichEditUI::SetTextTimer(UINT id, UINT elapse) { return SetTimer(id, elapse); }
void CRichEditUI::KillTextTimer(UINT id) { KillTimer(id); }

void CRichEditUI::SetTextCapture(bool capture) {
  if (host_ == nullptr) return;
  if (capture) {
    host_->SetCapture();
  } else {
    host_->ReleaseCapture();
  }
}

void CRichEditUI::SetTextFocus() { SetFocus(); }

}  // namespace SkinUI
