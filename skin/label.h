#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "skin/control.h"
#include "skin/text_layer.h"

namespace Gdiplus {
class Font;
}

namespace SkinUI {

// Text styles of labels and buttons: the system's text-drawing flags.
enum TextStyle : UINT {
  kTextLeft = DT_LEFT,
  kTextCenter = DT_CENTER,
  kTextRight = DT_RIGHT,
  kTextTop = DT_TOP,
  kTextVCenter = DT_VCENTER,
  kTextBottom = DT_BOTTOM,
  kTextSingleLine = DT_SINGLELINE,
  kTextEndEllipsis = DT_END_ELLIPSIS,
};

// A text drawn with GDI+ in the label's font, with optional effects: a
// gradient fill, a one-pixel outline (stroke) and a shadow.
class CLabelUI : public CControlUI {
 public:
  CLabelUI();
  ~CLabelUI() override;

  const char* GetClass() const override { return "LabelUI"; }
  void* GetInterface(const char* name) override;

  std::string GetText() const override;
  void SetText(const char* text) override;
  void DoEvent(InputEventUI& event) override;
  void SetAttribute(const char* name, const char* value) override;
  SIZE EstimateSize(SIZE available) override;
  void PaintText(HDC dc) override;

  UINT GetTextStyle() const { return text_style_; }
  void SetTextStyle(UINT style);
  int GetFont() const { return font_; }
  void SetFont(int index);
  uint32_t GetTextColor() const { return text_color_; }
  void SetTextColor(uint32_t color);
  uint32_t GetDisabledTextColor() const { return disabled_text_color_; }
  void SetDisabledTextColor(uint32_t color);
  RECT GetTextPadding() const { return text_padding_; }
  void SetTextPadding(RECT padding);
  bool IsEffectEnabled() const { return effect_; }

 protected:
  // Draws `text` (ANSI code page) with GDI+ into `rect` in a solid colour
  // (0xAARRGGBB, drawn opaque) with `font` and a text style, through the
  // label's text layer, only where the control is being painted.
  void DrawPlainText(HDC dc, const RECT& rect, const std::string& text, uint32_t color, HFONT font, UINT style);
  // The GDI+ font for a GDI font, kept while the GDI font stays the same;
  // null when GDI+ has none for it.
  const Gdiplus::Font* GdiplusFontFor(HDC dc, HFONT font);

  // The padded text area.
  RECT TextRect() const;
  void PaintEffectText(HDC dc, const RECT& rect);
  // The layer that `key` describes, drawn by `paint` within `bounds` when
  // the layer holds another, blended over the paint rectangle; drawn
  // straight into `dc` when no layer can be made.
  void DrawThroughLayer(HDC dc, const TextLayerKey& key, const RECT& bounds, const CTextLayer::Painter& paint);

  int font_ = -1;
  uint32_t text_color_ = 0;
  uint32_t disabled_text_color_ = 0;
  UINT text_style_ = kTextVCenter;
  RECT text_padding_{};
  bool show_html_ = false;

  bool effect_ = false;
  bool stroke_ = false;
  bool shadow_ = false;
  uint32_t text_color2_ = 0xFFFFFFFF;  // this value: the text colour
  uint32_t shadow_color_a_ = 0xFF000000;
  uint32_t shadow_color_b_ = 0xFFFFFFFF;  // this value: shadow colour A
  uint32_t stroke_color_ = 0;
  int text_opacity1_ = 168;
  int text_opacity2_ = 168;
  int shadow_opacity1_ = 60;
  int shadow_opacity2_ = 60;
  int stroke_opacity_ = 255;
  int gradient_length_ = 0;  // 0: the text area's height
  int gradient_start_x_ = 0;
  POINT shadow_offset_{};
  int effect_halign_ = 0;  // 0 near, 1 centre, 2 far
  int effect_valign_ = 1;
  int rendering_hint_ = 0;
  std::string effect_text_;

 private:
  ULONG_PTR gdiplus_token_ = 0;
  std::unique_ptr<Gdiplus::Font> gdiplus_font_;
  LOGFONTW gdiplus_font_source_{};
  bool gdiplus_font_made_ = false;
  CTextLayer layer_;
};

}  // namespace SkinUI
