/*
 * Draws a label's text with GDI+, either plainly in one colour or, when enabledeffect is set, with
 * a gradient fill, a one-pixel outline and a drop shadow. Both paths turn the control's GDI font
 * into a cached GDI+ font. They build a TextLayerKey from everything that affects the pixels and
 * pass a painter lambda to DrawThroughLayer. That call reuses or redraws the cached layer and
 * draws straight onto the DC only when the layer can do neither. Markup attributes set the style
 * bits, colours and opacities that these paths read.
 */
#include "skin/label.h"

#include <objidl.h>  // before GDI+: lean Windows headers leave out what it needs
#include <gdiplus.h>

#include <cstring>
#include <cwchar>
#include <vector>

#include "common/text.h"
#include "skin/gdi_handles.h"
#include "skin/markup_values.h"
#include "skin/skin_host.h"

namespace SkinUI {

namespace {

// Takes the RGB from an 0xAARRGGBB value and ignores its alpha byte in favour of `alpha`.
// WithAlpha(0x80FF0000, 255) is opaque red.
Gdiplus::Color WithAlpha(uint32_t argb, int alpha) {
  return Gdiplus::Color(static_cast<BYTE>(alpha), (argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

// 1 maps to center and 2 to far. Any other value maps to near.
Gdiplus::StringAlignment Alignment(int value) {
  return value == 1 ? Gdiplus::StringAlignmentCenter
                    : value == 2 ? Gdiplus::StringAlignmentFar : Gdiplus::StringAlignmentNear;
}

// A solid brush where a gradient would run from a colour to itself: GDI+
// draws text with it many times faster.
std::unique_ptr<Gdiplus::Brush> MakeBrush(const Gdiplus::Point& from, const Gdiplus::Point& to,
                                          const Gdiplus::Color& first, const Gdiplus::Color& second) {
  // GetValue compares the full ARGB, so colours that differ only in alpha still get a gradient.
  if (first.GetValue() == second.GetValue()) return std::make_unique<Gdiplus::SolidBrush>(first);
  return std::make_unique<Gdiplus::LinearGradientBrush>(from, to, first, second);
}

Gdiplus::RectF LayoutRect(const RECT& rect) {
  return Gdiplus::RectF(static_cast<Gdiplus::REAL>(rect.left), static_cast<Gdiplus::REAL>(rect.top),
                        static_cast<Gdiplus::REAL>(rect.right - rect.left),
                        static_cast<Gdiplus::REAL>(rect.bottom - rect.top));
}

}  // namespace

CLabelUI::CLabelUI() {
  Gdiplus::GdiplusStartupInput input;
  Gdiplus::GdiplusStartup(&gdiplus_token_, &input, nullptr);
}

CLabelUI::~CLabelUI() {
  gdiplus_font_.reset();  // before GDI+ goes
  if (gdiplus_token_ != 0) Gdiplus::GdiplusShutdown(gdiplus_token_);
}

const Gdiplus::Font* CLabelUI::GdiplusFontFor(HDC dc, HFONT font) {
  // A null font falls back to the stock DEFAULT_GUI_FONT.
  HGDIOBJ gdi_font = font ? font : ::GetStockObject(DEFAULT_GUI_FONT);
  LOGFONTW log{};
  ::GetObjectW(gdi_font, sizeof(log), &log);
  // The cache is keyed on the whole LOGFONTW, compared byte by byte. A description that failed
  // before returns null again without another attempt, since gdiplus_font_made_ is already set.
  if (gdiplus_font_made_ && std::memcmp(&log, &gdiplus_font_source_, sizeof(log)) == 0) return gdiplus_font_.get();
  gdiplus_font_made_ = true;
  // The source is stored before creation, so the layer keys built from gdiplus_font_source_ name
  // the requested font, not the substitute.
  gdiplus_font_source_ = log;
  gdiplus_font_ = std::make_unique<Gdiplus::Font>(dc, &log);
  if (gdiplus_font_->GetLastStatus() != Gdiplus::Ok) {
    // GDI+ looks a font up by its family name, and a name the system only
    // knows as a substitute (the skins ask for faces a machine may lack) is
    // not found: then the family of the font the system realised is taken.
    gdiplus_font_.reset();
    ScopedSelect select(dc, gdi_font);
    // The first call, with no buffer, returns the size needed. otmpFamilyName holds an offset from
    // the buffer's start rather than a pointer, which is why it is added to buffer.data() below.
    UINT size = ::GetOutlineTextMetricsW(dc, 0, nullptr);
    std::vector<char> buffer(size);
    auto* metrics = reinterpret_cast<OUTLINETEXTMETRICW*>(buffer.data());
    if (size != 0 && ::GetOutlineTextMetricsW(dc, size, metrics) != 0) {
      const auto* family = reinterpret_cast<const wchar_t*>(buffer.data() +
                                                            reinterpret_cast<uintptr_t>(metrics->otmpFamilyName));
      // Copies at most LF_FACESIZE - 1 characters and terminates the name itself.
      std::wcsncpy(log.lfFaceName, family, LF_FACESIZE - 1);
      log.lfFaceName[LF_FACESIZE - 1] = L'\0';
      gdiplus_font_ = std::make_unique<Gdiplus::Font>(dc, &log);
      // If the realised family fails too, the result is null and both paint paths skip drawing.
      if (gdiplus_font_->GetLastStatus() != Gdiplus::Ok) gdiplus_font_.reset();
    }
  }
  return gdiplus_font_.get();
}

void* CLabelUI::GetInterface(const char* name) {
  if (std::strcmp(name, "Label") == 0) return this;
  return CControlUI::GetInterface(name);
}

// In effect mode the label keeps separate text, which SetText changes without touching text_.
std::string CLabelUI::GetText() const { return effect_ ? effect_text_ : text_; }

void CLabelUI::SetText(const char* text) {
  if (effect_) {
    effect_text_ = text;
    Invalidate();
  } else {
    CControlUI::SetText(text);
  }
}

void CLabelUI::DoEvent(InputEventUI& event) { CControlUI::DoEvent(event); }

void CLabelUI::SetTextStyle(UINT style) {
  text_style_ = style;
  Invalidate();
}

void CLabelUI::SetFont(int index) {
  font_ = index;
  Invalidate();
}

void CLabelUI::SetTextColor(uint32_t color) {
  text_color_ = color;
  Invalidate();
}

void CLabelUI::SetDisabledTextColor(uint32_t color) {
  disabled_text_color_ = color;
  Invalidate();
}

void CLabelUI::SetTextPadding(RECT padding) {
  text_padding_ = padding;
  Invalidate();
}

void CLabelUI::SetAttribute(const char* name, const char* value) {
  auto is = [name](const char* attribute) { return std::strcmp(name, attribute) == 0; };
  auto flag = [this, value](bool* field) {
    *field = ParseBool(value);
    Invalidate();
  };
  auto level = [value](int* field) {
    int n = ParseNumber(value);
    *field = n < 0 ? 0 : n > 255 ? 255 : n;
  };
  if (is("align")) {
    // Each word found anywhere in the value, in this order.
    if (std::strstr(value, "left")) text_style_ &= ~(kTextCenter | kTextRight | kTextVCenter | kTextSingleLine);
    if (std::strstr(value, "center")) {
      text_style_ &= ~kTextRight;
      text_style_ |= kTextCenter;
    }
    if (std::strstr(value, "right")) {
      text_style_ &= ~(kTextCenter | kTextVCenter | kTextSingleLine);
      text_style_ |= kTextRight;
    }
    if (std::strstr(value, "top")) {
      text_style_ &= ~(kTextBottom | kTextVCenter);
      text_style_ |= kTextSingleLine;
    }
    // "vcenter" also contains "center", so both checks fire. align='vcenter' ends with
    // kTextCenter, kTextVCenter and kTextSingleLine set, and kTextRight and kTextBottom cleared.
    if (std::strstr(value, "vcenter")) {
      text_style_ &= ~kTextBottom;
      text_style_ |= kTextCenter | kTextVCenter | kTextSingleLine;
    }
    if (std::strstr(value, "bottom")) {
      text_style_ &= ~kTextVCenter;
      text_style_ |= kTextBottom | kTextSingleLine;
    }
    Invalidate();
  } else if (is("endellipsis")) {
    if (ParseBool(value)) {
      text_style_ |= kTextEndEllipsis;
    } else {
      text_style_ &= ~kTextEndEllipsis;
    }
    Invalidate();
  } else if (is("font")) {
    SetFont(ParseNumber(value));
  } else if (is("textcolor")) {
    SetTextColor(ParseColor(value, true));
  } else if (is("disabledtextcolor")) {
    SetDisabledTextColor(ParseColor(value, true));
  } else if (is("textpadding")) {
    int n[4];
    ParseNumberList(value, n, 4);
    SetTextPadding(RECT{n[0], n[1], n[2], n[3]});
  } else if (is("showhtml")) {
    flag(&show_html_);
  } else if (is("enabledeffect")) {
    flag(&effect_);
  } else if (is("enabledstroke")) {
    flag(&stroke_);
  } else if (is("enabledshadow")) {
    flag(&shadow_);
  } else if (is("textcolor1")) {
    text_color2_ = ParseColor(value, true);
  } else if (is("textshadowcolora")) {
    shadow_color_a_ = ParseColor(value, true);
  } else if (is("textshadowcolorb")) {
    shadow_color_b_ = ParseColor(value, true);
  } else if (is("strokecolor")) {
    stroke_color_ = ParseColor(value, true);
  } else if (is("transtext")) {
    level(&text_opacity1_);
  } else if (is("transtext1")) {
    level(&text_opacity2_);
  } else if (is("transshadow")) {
    level(&shadow_opacity1_);
  } else if (is("transshadow1")) {
    level(&shadow_opacity2_);
  } else if (is("transstroke")) {
    level(&stroke_opacity_);
  } else if (is("gradientangle")) {
    gradient_start_x_ = ParseNumber(value);
  } else if (is("gradientlength")) {
    gradient_length_ = ParseNumber(value);
  } else if (is("shadowoffset")) {
    // Two numbers: the shadow's displacement across and down.
    int n[2];
    ParseNumberList(value, n, 2);
    shadow_offset_ = POINT{n[0], n[1]};
  } else if (is("rhaa")) {
    int hint = ParseNumber(value);
    // Values outside 0..5 become 0. The number is later cast straight to
    // Gdiplus::TextRenderingHint.
    rendering_hint_ = hint >= 0 && hint <= 5 ? hint : 0;
  } else if (is("halign")) {
    // halign takes top, center or bottom, and valign takes left, center or right. Any other word
    // leaves the earlier value in place.
    if (std::strcmp(value, "top") == 0) effect_halign_ = 0;
    if (std::strcmp(value, "center") == 0) effect_halign_ = 1;
    if (std::strcmp(value, "bottom") == 0) effect_halign_ = 2;
  } else if (is("valign")) {
    if (std::strcmp(value, "left") == 0) effect_valign_ = 0;
    if (std::strcmp(value, "center") == 0) effect_valign_ = 1;
    if (std::strcmp(value, "right") == 0) effect_valign_ = 2;
  } else {
    CControlUI::SetAttribute(name, value);
  }
}

SIZE CLabelUI::EstimateSize(SIZE available) {
  // Without a fixed height, the height is the font's tmHeight plus 4 and the width is the fixed
  // width. A 16-pixel font gives 20, and no font info gives 4.
  if (fixed_size_.cy != 0 || host_ == nullptr) return CControlUI::EstimateSize(available);
  const TFontInfo* font = host_->GetFontInfo(font_);
  return SIZE{fixed_size_.cx, (font ? font->metrics.tmHeight : 0) + 4};
}

RECT CLabelUI::TextRect() const {
  return RECT{item_.left + text_padding_.left, item_.top + text_padding_.top, item_.right - text_padding_.right,
              item_.bottom - text_padding_.bottom};
}

void CLabelUI::PaintText(HDC dc) {
  if (host_ == nullptr) return;
  // A colour of 0 counts as unset and is replaced with the host's default on the first paint, so
  // an explicit 0 does not stay.
  if (text_color_ == 0) text_color_ = host_->GetDefaultFontColor();
  if (disabled_text_color_ == 0) disabled_text_color_ = host_->GetDefaultDisabledColor();
  const RECT rect = TextRect();
  if (effect_) {
    PaintEffectText(dc, rect);
    return;
  }
  if (text_.empty()) return;
  // kTextSingleLine is always added here, so plain text never wraps.
  DrawPlainText(dc, rect, text_, IsEnabled() ? text_color_ : disabled_text_color_, host_->GetFont(font_),
                text_style_ | kTextSingleLine);
}

void CLabelUI::DrawThroughLayer(HDC dc, const TextLayerKey& key, const RECT& bounds,
                                const CTextLayer::Painter& paint) {
  // Holds is checked first, so an unchanged key draws the cached layer without painting again.
  // Redraw paints into the layer. When both fail, the text goes straight onto the DC.
  if (layer_.Holds(key) || layer_.Redraw(key, bounds, paint)) {
    layer_.Draw(dc, paint_);
    return;
  }
  Gdiplus::Graphics graphics(dc);
  paint(graphics);
}

void CLabelUI::DrawPlainText(HDC dc, const RECT& rect, const std::string& text, uint32_t color, HFONT font,
                             UINT style) {
  if (text.empty() || rect.right <= rect.left || rect.bottom <= rect.top) return;
  const Gdiplus::Font* gdiplus_font = GdiplusFontFor(dc, font);
  if (gdiplus_font == nullptr) return;
  TextLayerKey key;
  // The leading false keeps plain keys apart from effect keys. The colour is made opaque in the
  // key because the brush below always uses alpha 255.
  key.Add(false).Add(text).Add(gdiplus_font_source_).Add(rect).Add(color | 0xFF000000).Add(style);
  DrawThroughLayer(dc, key, rect, [&](Gdiplus::Graphics& graphics) {
    const std::wstring wide = korvac::AnsiToWide(text);
    Gdiplus::SolidBrush brush(WithAlpha(color, 255));
    Gdiplus::StringFormat format;
    format.SetAlignment(style & kTextCenter ? Gdiplus::StringAlignmentCenter
                        : style & kTextRight ? Gdiplus::StringAlignmentFar
                                             : Gdiplus::StringAlignmentNear);
    format.SetLineAlignment(style & kTextVCenter ? Gdiplus::StringAlignmentCenter
                            : style & kTextBottom ? Gdiplus::StringAlignmentFar
                                                  : Gdiplus::StringAlignmentNear);
    if (style & kTextEndEllipsis) format.SetTrimming(Gdiplus::StringTrimmingEllipsisCharacter);
    if (style & kTextSingleLine) format.SetFormatFlags(Gdiplus::StringFormatFlagsNoWrap);
    graphics.DrawString(wide.c_str(), static_cast<INT>(wide.size()), gdiplus_font, LayoutRect(rect), &format,
                        &brush);
  });
}

void CLabelUI::PaintEffectText(HDC dc, const RECT& rect) {
  // The first effect paint with no effect text of its own takes text_.
  if (effect_text_.empty()) effect_text_ = text_;
  if (effect_text_.empty() || rect.right <= rect.left || rect.bottom <= rect.top) return;
  const Gdiplus::Font* font = GdiplusFontFor(dc, host_->GetFont(font_));
  if (font == nullptr) return;

  // With no gradientlength the gradient spans the text height. A 30-pixel-high rect gives a
  // gradient from (gradientangle, 0) to (0, 30).
  const int gradient = gradient_length_ != 0 ? gradient_length_ : rect.bottom - rect.top;
  // 0xFFFFFFFF means no second colour, so both ends match and MakeBrush returns a solid brush.
  const uint32_t second = text_color2_ == 0xFFFFFFFF ? text_color_ : text_color2_;
  // A stroke or shadow needs both its flag and a nonzero colour.
  const bool stroke = stroke_ && stroke_color_ != 0;
  const bool shadow = shadow_ && shadow_color_a_ != 0;
  const uint32_t shadow_b = shadow_color_b_ == 0xFFFFFFFF ? shadow_color_a_ : shadow_color_b_;
  TextLayerKey key;
  key.Add(true).Add(effect_text_).Add(gdiplus_font_source_).Add(rect).Add(rendering_hint_).Add(effect_halign_)
      .Add(effect_valign_).Add(gradient_start_x_).Add(gradient).Add(text_color_).Add(second).Add(text_opacity1_)
      .Add(text_opacity2_).Add(stroke);
  // Every layout rectangle the text is drawn in: GDI+ clips each string
  // to its own.
  RECT bounds = rect;
  // The stroke draws one pixel to each side, so the layer bounds grow by 1 all round.
  if (stroke) {
    key.Add(stroke_color_).Add(stroke_opacity_);
    ::InflateRect(&bounds, 1, 1);
  }
  key.Add(shadow);
  if (shadow) {
    key.Add(shadow_color_a_).Add(shadow_b).Add(shadow_opacity1_).Add(shadow_opacity2_).Add(shadow_offset_);
    // The shadow's own rectangle is added to the bounds. rect (0,0,100,20) with offset (2,3) and
    // no stroke gives bounds (0,0,102,23).
    RECT moved = rect;
    ::OffsetRect(&moved, shadow_offset_.x, shadow_offset_.y);
    ::UnionRect(&bounds, &bounds, &moved);
  }

  DrawThroughLayer(dc, key, bounds, [&](Gdiplus::Graphics& graphics) {
    const std::wstring wide = korvac::AnsiToWide(effect_text_);
    const INT length = static_cast<INT>(wide.size());
    graphics.SetTextRenderingHint(static_cast<Gdiplus::TextRenderingHint>(rendering_hint_));
    Gdiplus::StringFormat format;
    format.SetAlignment(Alignment(effect_halign_));
    format.SetLineAlignment(Alignment(effect_valign_));
    const Gdiplus::RectF area = LayoutRect(rect);
    auto moved = [&area](Gdiplus::REAL dx, Gdiplus::REAL dy) {
      return Gdiplus::RectF(area.X + dx, area.Y + dy, area.Width, area.Height);
    };
    const Gdiplus::Point from(gradient_start_x_, 0), to(0, gradient);
    const auto text_brush =
        MakeBrush(from, to, WithAlpha(text_color_, text_opacity1_), WithAlpha(second, text_opacity2_));
    if (stroke) {
      Gdiplus::SolidBrush brush(WithAlpha(stroke_color_, stroke_opacity_));
      // Four copies shifted one pixel left, right, up and down form the outline around the glyphs.
      const Gdiplus::REAL steps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
      for (const auto& step : steps)
        graphics.DrawString(wide.c_str(), length, font, moved(step[0], step[1]), &format, &brush);
    }
    if (shadow) {
      const auto shadow_brush =
          MakeBrush(from, to, WithAlpha(shadow_color_a_, shadow_opacity1_), WithAlpha(shadow_b, shadow_opacity2_));
      graphics.DrawString(wide.c_str(), length, font,
                          moved(static_cast<Gdiplus::REAL>(shadow_offset_.x),
                                static_cast<Gdiplus::REAL>(shadow_offset_.y)),
                          &format, shadow_brush.get());
    }
    // The fill is drawn last, on top of the stroke and the shadow, so it covers the middle of the
    // outline.
    graphics.DrawString(wide.c_str(), length, font, area, &format, text_brush.get());
  });
}

}  // namespace SkinUI
