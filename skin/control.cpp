/*
 * Implements the base control: its rectangle, sizing rules, visibility and focus flags, markup
 * attributes, background and border painting, and colour adjustment. Setters that change size call
 * NeedUpdate or NeedParentUpdate so the host lays out again; setters that change only looks call
 * Invalidate, which repaints the control's rectangle cut to each ancestor. SetPos stores the new
 * rectangle and, for floating controls, writes the fixed position and size back so a later layout
 * reproduces them. DoPaint draws in a fixed order: background colour, background image, status
 * image, text, border, inside a rounded clip when corners are set. Without a host most calls only
 * update fields.
 */
#include "skin/control.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "skin/gdi_handles.h"
#include "skin/image_loader.h"
#include "skin/image_string.h"
#include "skin/markup_values.h"
#include "skin/render.h"
#include "skin/skin_host.h"

namespace SkinUI {

bool CEventSource::operator()(void* param) const {
  // Stops at the first listener that returns false and returns false; with no listeners it returns
  // true, and Event relies on this to decide whether DoEvent runs.
  for (const Listener& listener : listeners_) {
    if (!listener(param)) return false;
  }
  return true;
}

CControlUI::CControlUI() = default;

CControlUI::~CControlUI() {
  OnDestroy(this);
  // The host is told to drop this control; the container test shows its name lookup and focus are
  // gone afterwards.
  if (host_ != nullptr) host_->ReapObjects(this);
}

void* CControlUI::GetInterface(const char* name) {
  if (std::strcmp(name, "Control") == 0) return this;
  return nullptr;
}

bool CControlUI::Activate() { return IsVisible() && IsEnabled(); }

void CControlUI::SetManager(CSkinHostUI* host, CControlUI* parent, bool init) {
  host_ = host;
  parent_ = parent;
  // Init runs only when asked and only for a control with a parent.
  if (init && parent_ != nullptr) Init();
}

void CControlUI::SetText(const char* text) {
  if (text_ == text) return;
  text_ = text;
  Invalidate();
}

void CControlUI::SetPos(RECT rect) {
  // Inverted rectangles collapse to zero width or height.
  if (rect.right < rect.left) rect.right = rect.left;
  if (rect.bottom < rect.top) rect.bottom = rect.top;
  RECT invalidate = item_;
  // The repaint covers both the old and the new rectangle; on first placement, when the old one is
  // empty, only the new one counts.
  if (::IsRectEmpty(&invalidate)) invalidate = rect;
  item_ = rect;
  // Without a host only the rectangle is stored: no OnSize, no float write-back, and
  // update_needed_ is left as it was.
  if (host_ == nullptr) return;

  // set_pos_ stops re-entry, so an OnSize listener that calls SetPos again does not fire OnSize a
  // second time.
  if (!set_pos_) {
    set_pos_ = true;
    OnSize(this);
    set_pos_ = false;
  }
  if (float_ && parent_ != nullptr) {
    // The old fixed_xy_ is passed in; the tests show a control placed from the right edge still
    // measures from that edge after its parent grows, staying 10 from it.
    const SkinSize xy = FloatingPositionFrom(Render::FromRect(parent_->GetPos()), Render::FromRect(item_),
                                             SkinSize{static_cast<int>(fixed_xy_.cx), static_cast<int>(fixed_xy_.cy)});
    fixed_xy_ = SIZE{xy.cx, xy.cy};
    fixed_size_ = SIZE{item_.right - item_.left, item_.bottom - item_.top};
  }
  update_needed_ = false;

  ::UnionRect(&invalidate, &invalidate, &item_);
  // The area is cut to each ancestor in turn; if it misses any ancestor nothing is invalidated.
  for (CControlUI* ancestor = parent_; ancestor != nullptr; ancestor = ancestor->GetParent()) {
    RECT cut;
    const RECT& outer = ancestor->GetPos();
    if (!::IntersectRect(&cut, &invalidate, &outer)) return;
    invalidate = cut;
  }
  host_->Invalidate(invalidate);
}

void CControlUI::SetPadding(RECT padding) {
  padding_ = padding;
  NeedParentUpdate();
}

void CControlUI::SetFixedXY(SIZE xy) {
  fixed_xy_ = xy;
  // A floating control places itself, so it lays itself out again; a stacked one needs its parent
  // to share out space again.
  if (float_) NeedUpdate();
  else NeedParentUpdate();
}

void CControlUI::SetFixedWidth(int width) {
  // Negative widths are ignored without any layout request.
  if (width < 0) return;
  fixed_size_.cx = width;
  if (float_) NeedUpdate();
  else NeedParentUpdate();
}

void CControlUI::SetFixedHeight(int height) {
  if (height < 0) return;
  fixed_size_.cy = height;
  if (float_) NeedUpdate();
  else NeedParentUpdate();
}

void CControlUI::SetMinWidth(int width) {
  // Unchanged or negative values are ignored without any layout request.
  if (min_size_.cx == width || width < 0) return;
  min_size_.cx = width;
  if (float_) NeedUpdate();
  else NeedParentUpdate();
}

void CControlUI::SetMaxWidth(int width) {
  if (max_size_.cx == width || width < 0) return;
  max_size_.cx = width;
  if (float_) NeedUpdate();
  else NeedParentUpdate();
}

void CControlUI::SetMinHeight(int height) {
  if (min_size_.cy == height || height < 0) return;
  min_size_.cy = height;
  if (float_) NeedUpdate();
  else NeedParentUpdate();
}

void CControlUI::SetMaxHeight(int height) {
  if (max_size_.cy == height || height < 0) return;
  max_size_.cy = height;
  if (float_) NeedUpdate();
  else NeedParentUpdate();
}

void CControlUI::SetRelativePos(SIZE move, SIZE zoom) {
  relative_.relative = true;
  relative_.move_x = move.cx;
  relative_.move_y = move.cy;
  relative_.zoom_x = zoom.cx;
  relative_.zoom_y = zoom.cy;
  // Cleared so the next placement records the current parent size afresh; SetFloatPos writes it
  // back after PlaceFloating.
  relative_.parent_size = {};
}

void CControlUI::SetVisible(bool visible) {
  if (visible_ == visible) return;
  // IsVisible combines visible_ with the flag set by the parent, and layout is requested only when
  // that combined value changes; focus is dropped on any change of the flag, including becoming
  // visible.
  const bool was_visible = IsVisible();
  visible_ = visible;
  focused_ = false;
  if (host_ != nullptr && host_->GetFocus() == this) host_->SetFocus(nullptr);
  if (IsVisible() != was_visible) NeedParentUpdate();
}

void CControlUI::SetInternVisible(bool visible) {
  // Containers call this; it requests no layout itself.
  intern_visible_ = visible;
  if (!visible && host_ != nullptr && host_->GetFocus() == this) host_->SetFocus(nullptr);
}

void CControlUI::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  Invalidate();
}

void CControlUI::SetFocus() {
  if (host_ != nullptr) host_->SetFocus(this);
}

void CControlUI::SetFloat(bool floating) {
  if (float_ == floating) return;
  float_ = floating;
  NeedParentUpdate();
}

CControlUI* CControlUI::FindControl(FindControlProc proc, void* data, UINT flags) {
  // Filters by visibility, enabled state and, for hit tests, mouse enabling and whether the POINT
  // in data lies in the rectangle; a control that passes is handed to proc, whose result is
  // returned.
  if ((flags & kFindVisible) != 0 && !IsVisible()) return nullptr;
  if ((flags & kFindEnabled) != 0 && !IsEnabled()) return nullptr;
  if ((flags & kFindHitTest) != 0 &&
      (!IsMouseEnabled() || !::PtInRect(&item_, *static_cast<const POINT*>(data)))) {
    return nullptr;
  }
  return proc(this, data);
}

void CControlUI::Init() {
  DoInit();
  OnInit(this);
}

void CControlUI::Event(InputEventUI& event) {
  // OnEvent listeners can stop DoEvent by returning false.
  if (OnEvent(&event)) DoEvent(event);
}

void CControlUI::DoEvent(InputEventUI& event) {
  switch (event.type) {
    case kEventSetCursor:
      ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
      return;
    case kEventSetFocus:
      focused_ = true;
      Invalidate();
      return;
    case kEventKillFocus:
      focused_ = false;
      Invalidate();
      return;
    case kEventTimer:
      if (host_ != nullptr) host_->SendNotify(this, "timer", event.wparam, event.lparam);
      return;
    // A context menu is consumed only when the control uses menus; otherwise it bubbles to the
    // parent like any unhandled event.
    case kEventContextMenu:
      if (IsContextMenuUsed()) {
        if (host_ != nullptr) host_->SendNotify(this, "menu", event.wparam, event.lparam);
        return;
      }
      break;
    default:
      break;
  }
  if (parent_ != nullptr) parent_->DoEvent(event);
}

void CControlUI::SetAttribute(const char* name, const char* value) {
  auto is = [name](const char* attribute) { return std::strcmp(name, attribute) == 0; };
  auto quad = [value] {
    int n[4];
    ParseNumberList(value, n, 4);
    return RECT{n[0], n[1], n[2], n[3]};
  };
  auto pair = [value] {
    int n[2];
    ParseNumberList(value, n, 2);
    return SIZE{n[0], n[1]};
  };
  if (is("pos")) {
    const RECT r = quad();
    // A negative left or top means the edge counts from the far side, so the far value is kept:
    // pos -30,10,-10,30 stores x -10 and width 20, while pos 0,339,0,0 gives height -339, which
    // SetFixedHeight ignores, leaving it to a height attribute.
    SetFixedXY(SIZE{r.left >= 0 ? r.left : r.right, r.top >= 0 ? r.top : r.bottom});
    SetFixedWidth(r.right - r.left);
    SetFixedHeight(r.bottom - r.top);
  } else if (is("relativepos")) {
    const RECT r = quad();
    SetRelativePos(SIZE{r.left, r.top}, SIZE{r.right, r.bottom});
  } else if (is("padding")) {
    SetPadding(quad());
  } else if (is("bkcolor") || is("bkcolor1")) {
    SetBkColor(ParseColor(value, true));
  } else if (is("bkcolor2")) {
    SetBkColor2(ParseColor(value, true));
  } else if (is("bkcolor3")) {
    SetBkColor3(ParseColor(value, true));
  } else if (is("bordercolor")) {
    SetBorderColor(ParseColor(value));
  } else if (is("focusbordercolor")) {
    SetFocusBorderColor(ParseColor(value));
  } else if (is("colorhsl")) {
    SetColorHSL(ParseBool(value));
  } else if (is("bordersize")) {
    int n[4];
    // A single number sets the uniform border size and clears the per-side sizes; four numbers set
    // only the per-side sizes.
    if (ParseNumberList(value, n, 4) <= 1) {
      SetBorderSize(n[0]);
      SetBorderSize(RECT{0, 0, 0, 0});
    } else {
      SetBorderSize(RECT{n[0], n[1], n[2], n[3]});
    }
  } else if (is("leftbordersize")) {
    SetLeftBorderSize(ParseNumber(value));
  } else if (is("topbordersize")) {
    SetTopBorderSize(ParseNumber(value));
  } else if (is("rightbordersize")) {
    SetRightBorderSize(ParseNumber(value));
  } else if (is("bottombordersize")) {
    SetBottomBorderSize(ParseNumber(value));
  } else if (is("borderstyle")) {
    SetBorderStyle(ParseNumber(value));
  } else if (is("borderround")) {
    SetBorderRound(pair());
  } else if (is("bkimage")) {
    SetBkImage(value);
  } else if (is("width")) {
    SetFixedWidth(ParseNumber(value));
  } else if (is("height")) {
    SetFixedHeight(ParseNumber(value));
  } else if (is("minwidth")) {
    SetMinWidth(ParseNumber(value));
  } else if (is("minheight")) {
    SetMinHeight(ParseNumber(value));
  } else if (is("maxwidth")) {
    SetMaxWidth(ParseNumber(value));
  } else if (is("maxheight")) {
    SetMaxHeight(ParseNumber(value));
  } else if (is("name")) {
    SetName(value);
  } else if (is("text")) {
    SetText(value);
  } else if (is("tooltip")) {
    SetToolTip(value);
  } else if (is("userdata")) {
    SetUserData(value);
  } else if (is("enabled")) {
    SetEnabled(ParseBool(value));
  } else if (is("mouse")) {
    SetMouseEnabled(ParseBool(value));
  } else if (is("keyboard")) {
    SetKeyboardEnabled(ParseBool(value));
  } else if (is("visible")) {
    SetVisible(ParseBool(value));
  } else if (is("float")) {
    SetFloat(ParseBool(value));
  } else if (is("shortcut")) {
    // Only the first character of the value is used.
    SetShortcut(value[0]);
  } else if (is("menu")) {
    SetContextMenuUsed(ParseBool(value));
  } else if (is("virtualwnd")) {
    SetVirtualWnd(value);
  }
}

SIZE CControlUI::EstimateSize(SIZE available) {
  (void)available;
  // The base control ignores the space offered and reports its fixed size.
  return fixed_size_;
}

void CControlUI::DoPaint(HDC dc, const RECT& paint) {
  // paint_ keeps the part of the dirty area inside this control; PaintBkColor and DrawImage draw
  // through it.
  if (!::IntersectRect(&paint_, &paint, &item_)) return;
  // With rounded corners every layer is drawn inside a rounded-rectangle clip that ScopedClip
  // removes on return.
  if (border_round_.cx > 0 || border_round_.cy > 0) {
    UniqueGdiObject round(::CreateRoundRectRgn(item_.left, item_.top, item_.right + 1, item_.bottom + 1,
                                               border_round_.cx, border_round_.cy));
    const ScopedClip clip(dc, static_cast<HRGN>(round.get()));
    PaintBkColor(dc);
    PaintBkImage(dc);
    PaintStatusImage(dc);
    PaintText(dc);
    PaintBorder(dc);
    return;
  }
  PaintBkColor(dc);
  PaintBkImage(dc);
  PaintStatusImage(dc);
  PaintText(dc);
  PaintBorder(dc);
}

void CControlUI::PaintBkColor(HDC dc) {
  // Zero means no background. Two colours give one gradient over the rectangle; three give two,
  // split at the middle (top 0 and bottom 60 split at 30). A single opaque colour is drawn over
  // the dirty part only, a translucent one over the whole rectangle.
  if (bk_color_ == 0) return;
  if (bk_color2_ != 0) {
    if (bk_color3_ != 0) {
      RECT upper = item_;
      upper.bottom = (item_.top + item_.bottom) / 2;
      Render::DrawGradient(dc, upper, AdjustColor(bk_color_), AdjustColor(bk_color2_), true);
      RECT lower = item_;
      lower.top = upper.bottom;
      Render::DrawGradient(dc, lower, AdjustColor(bk_color2_), AdjustColor(bk_color3_), true);
    } else {
      Render::DrawGradient(dc, item_, AdjustColor(bk_color_), AdjustColor(bk_color2_), true);
    }
  } else if (bk_color_ >= 0xFF000000) {
    Render::DrawColor(dc, paint_, AdjustColor(bk_color_));
  } else {
    Render::DrawColor(dc, item_, AdjustColor(bk_color_));
  }
}

// True only when rect lies wholly in the rectangle, corners are square, and either the background
// is one opaque colour or some image entry covers rect unfaded, untiled, without hole or corners,
// from a picture without alpha.
bool CControlUI::PaintsOpaque(const RECT& rect) {
  auto covers = [&rect](const RECT& area) {
    RECT meet;
    return ::IntersectRect(&meet, &rect, &area) && ::EqualRect(&meet, &rect);
  };
  if (host_ == nullptr || border_round_.cx > 0 || border_round_.cy > 0 || !covers(item_)) return false;
  if (bk_color_ >= 0xFF000000 && bk_color2_ == 0) return true;
  if (bk_image_.empty()) return false;
  for (const ImageDraw& draw : ParseImageString(bk_image_.c_str(), nullptr, Render::FromRect(item_))) {
    if (draw.fade != 255 || draw.hole || draw.xtiled || draw.ytiled || !draw.corner.IsZero()) continue;
    if (!covers(Render::ToRect(draw.dest))) continue;
    const TImageInfo* image =
        host_->GetImageEx(draw.name.c_str(), draw.type.empty() ? nullptr : draw.type.c_str(), draw.mask, draw.gray);
    if (image == nullptr || image->alpha) continue;
    // The part drawn, cut to the picture as the drawing cuts it.
    const bool whole = draw.source.IsZero();
    if (whole || (std::min(draw.source.right, image->width) > std::max(draw.source.left, 0) &&
                  std::min(draw.source.bottom, image->height) > std::max(draw.source.top, 0))) {
      return true;
    }
  }
  return false;
}

void CControlUI::PaintBkImage(HDC dc) {
  if (bk_image_.empty()) return;
  // An image string that fails to draw is cleared so it is not tried again on every paint.
  if (!DrawImage(dc, bk_image_.c_str())) bk_image_.clear();
}

void CControlUI::PaintBorder(HDC dc) {
  // Order of precedence: rounded border, focused rectangle border, per-side lines, plain
  // rectangle; the focus colour is used only when focused and non-zero.
  if (border_color_ == 0 && focus_border_color_ == 0) return;
  const bool rounded = border_round_.cx > 0 || border_round_.cy > 0;
  if (border_size_ > 0 && rounded) {
    const uint32_t color = IsFocused() && focus_border_color_ != 0 ? focus_border_color_ : border_color_;
    Render::DrawRoundRect(dc, item_, border_round_.cx, border_round_.cy, border_size_, AdjustColor(color));
    return;
  }
  if (IsFocused() && focus_border_color_ != 0 && border_size_ > 0) {
    Render::DrawRect(dc, item_, border_size_, AdjustColor(focus_border_color_));
    return;
  }
  const RECT& s = border_sides_;
  if (s.left > 0 || s.top > 0 || s.right > 0 || s.bottom > 0) {
    const uint32_t color = AdjustColor(border_color_);
    const RECT& r = item_;
    if (s.left > 0) Render::DrawLine(dc, RECT{r.left, r.top, r.left, r.bottom}, s.left, color, border_style_);
    if (s.top > 0) Render::DrawLine(dc, RECT{r.left, r.top, r.right, r.top}, s.top, color, border_style_);
    // Right and bottom lines sit one pixel inside, at right-1 and bottom-1, so they fall within
    // the rectangle.
    if (s.right > 0)
      Render::DrawLine(dc, RECT{r.right - 1, r.top, r.right - 1, r.bottom}, s.right, color, border_style_);
    if (s.bottom > 0)
      Render::DrawLine(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom - 1}, s.bottom, color, border_style_);
    return;
  }
  if (border_size_ > 0) Render::DrawRect(dc, item_, border_size_, AdjustColor(border_color_));
}

void CControlUI::ApplyAttributeList(const char* list) {
  // A null list is handled as an empty one.
  ForEachListAttribute(list != nullptr ? list : "",
                       [this](const char* name, const char* value) { SetAttribute(name, value); });
}

void CControlUI::Invalidate() {
  // Hidden controls invalidate nothing; the area is cut to each ancestor and dropped if it misses
  // one or ends up empty.
  if (!IsVisible()) return;
  RECT invalidate = item_;
  for (CControlUI* ancestor = parent_; ancestor != nullptr; ancestor = ancestor->GetParent()) {
    RECT cut;
    const RECT& outer = ancestor->GetPos();
    if (!::IntersectRect(&cut, &invalidate, &outer)) return;
    invalidate = cut;
  }
  if (::IsRectEmpty(&invalidate)) return;
  if (host_ != nullptr) host_->Invalidate(invalidate);
}

void CControlUI::NeedUpdate() {
  // Hidden controls request no layout.
  if (!IsVisible()) return;
  update_needed_ = true;
  Invalidate();
  if (host_ != nullptr) host_->NeedUpdate();
}

void CControlUI::NeedParentUpdate() {
  // The parent both lays out again and repaints; a root control updates itself.
  if (parent_ != nullptr) {
    parent_->NeedUpdate();
    parent_->Invalidate();
  } else {
    NeedUpdate();
  }
  if (host_ != nullptr) host_->NeedUpdate();
}

bool CControlUI::DrawImage(HDC dc, const char* image, const char* modifier) {
  return Render::DrawImageString(dc, host_, item_, paint_, image, modifier);
}

bool CControlUI::SetTimer(UINT id, UINT elapse) {
  return host_ != nullptr && host_->SetTimer(this, id, elapse);
}

void CControlUI::KillTimer(UINT id) {
  if (host_ != nullptr) host_->KillTimer(this, id);
}

const std::string& CControlUI::GetVirtualWnd() const {
  // Falls back to the nearest ancestor with a non-empty name; kNone is static so the returned
  // reference stays valid.
  static const std::string kNone;
  if (!virtual_wnd_.empty()) return virtual_wnd_;
  return parent_ != nullptr ? parent_->GetVirtualWnd() : kNone;
}

void CControlUI::SetVirtualWnd(const char* name) {
  virtual_wnd_ = name;
  if (host_ != nullptr) host_->UsedVirtualWnd(true);
}

void CControlUI::SetBkImage(const char* image) {
  if (bk_image_ == image) return;
  bk_image_ = image;
  Invalidate();
}

void CControlUI::SetForeImage(const char* image) {
  if (fore_image_ == image) return;
  fore_image_ = image;
  Invalidate();
}

// These setters skip the repaint when the value is unchanged.
#define SKINUI_SETTER(Function, field, Type) \
  void CControlUI::Function(Type value) {    \
    if (field == value) return;              \
    field = value;                           \
    Invalidate();                            \
  }
SKINUI_SETTER(SetBkColor, bk_color_, uint32_t)
SKINUI_SETTER(SetBkColor2, bk_color2_, uint32_t)
SKINUI_SETTER(SetBkColor3, bk_color3_, uint32_t)
SKINUI_SETTER(SetBorderColor, border_color_, uint32_t)
SKINUI_SETTER(SetFocusBorderColor, focus_border_color_, uint32_t)
SKINUI_SETTER(SetColorHSL, color_hsl_, bool)
SKINUI_SETTER(SetBorderSize, border_size_, int)
SKINUI_SETTER(SetBorderStyle, border_style_, int)
#undef SKINUI_SETTER

void CControlUI::SetBorderSize(RECT sides) {
  // The per-side and round setters repaint even when the value is unchanged.
  border_sides_ = sides;
  Invalidate();
}
void CControlUI::SetLeftBorderSize(int size) {
  border_sides_.left = size;
  Invalidate();
}
void CControlUI::SetTopBorderSize(int size) {
  border_sides_.top = size;
  Invalidate();
}
void CControlUI::SetRightBorderSize(int size) {
  border_sides_.right = size;
  Invalidate();
}
void CControlUI::SetBottomBorderSize(int size) {
  border_sides_.bottom = size;
  Invalidate();
}
void CControlUI::SetBorderRound(SIZE round) {
  border_round_ = round;
  Invalidate();
}

uint32_t CControlUI::AdjustColor(uint32_t color) const {
  // Returns the colour unchanged unless both this control and the host use HSL adjustment.
  if (!color_hsl_ || !CSkinHostUI::IsHSLUsed()) return color;
  short hue, saturation, lightness;
  CSkinHostUI::GetHSL(&hue, &saturation, &lightness);
  // To HSL, shift (hue 180 = none; saturation and lightness 100 = none),
  // and back.
  double r = ((color >> 16) & 0xFF) / 255.0;
  double g = ((color >> 8) & 0xFF) / 255.0;
  double b = (color & 0xFF) / 255.0;
  double max = std::max({r, g, b});
  double min = std::min({r, g, b});
  double l = (max + min) / 2;
  double h = 0;
  double s = 0;
  if (max > min) {
    double d = max - min;
    s = l > 0.5 ? d / (2 - max - min) : d / (max + min);
    if (max == r) h = (g - b) / d + (g < b ? 6 : 0);
    else if (max == g) h = (b - r) / d + 2;
    else h = (r - g) / d + 4;
    h *= 60;
  }
  // Hue 180 means no shift; adding 360 keeps the fmod argument non-negative for any shift down to
  // -180. Saturation and lightness are scaled by percent/100 and clamped.
  h = std::fmod(h + hue - 180 + 360, 360.0);
  s = std::clamp(s * saturation / 100.0, 0.0, 1.0);
  l = std::clamp(l * lightness / 100.0, 0.0, 1.0);
  // HSL-back-to-RGB, with n 0, 8 and 4 giving red, green and blue: pure red (h 0, s 1, l 0.5)
  // gives red k 0 → 1 and green k 8 → 0.
  auto channel = [h, s, l](double n) {
    double k = std::fmod(n + h / 30, 12.0);
    double a = s * std::min(l, 1 - l);
    return l - a * std::max(-1.0, std::min({k - 3, 9 - k, 1.0}));
  };
  auto byte = [](double v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
  // Alpha is kept as given; only the colour channels change.
  return (color & 0xFF000000) | (byte(channel(0)) << 16) | (byte(channel(8)) << 8) | byte(channel(4));
}

}  // namespace SkinUI
