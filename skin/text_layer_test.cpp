// Labels and buttons keep their drawn text in a layer: the layer must look
// like the text drawn straight with GDI+, over any background, and must be
// drawn again whenever anything the text depends on changes.
#include "skin/text_layer.h"

#include <gtest/gtest.h>

#include <objidl.h>
#include <gdiplus.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/text.h"
#include "skin/button.h"
#include "skin/label.h"
#include "skin/render.h"
#include "skin/skin_host.h"
#include "tests/skin/canvas.h"

namespace SkinUI {
namespace {

using skintest::Canvas;

constexpr int kWidth = 240, kHeight = 48;
// The installed CJK face itself: GDI+ finds it by name, so the reference
// below needs no substitute lookup.
constexpr char kFace[] = "WenQuanYi Micro Hei";

// The two backgrounds: plain white, and a dark-to-warm gradient.
enum class Background { kWhite, kGradient };

std::unique_ptr<Canvas> MakeCanvas(Background background) {
  auto canvas = std::make_unique<Canvas>(kWidth, kHeight, 0xFFFFFFFF);
  if (background == Background::kGradient)
    Render::DrawGradient(canvas->dc(), RECT{0, 0, kWidth, kHeight}, 0xFF102040, 0xFFE08030);
  return canvas;
}

// The largest difference of any colour channel between two canvases, and
// how many pixels the text changed at all (so that a blank result cannot
// pass).
struct Comparison {
  int worst = 0;
  int inked = 0;
};

Comparison Compare(const Canvas& actual, const Canvas& expected, const Canvas& blank) {
  Comparison result;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const uint32_t a = actual.At(x, y), e = expected.At(x, y);
      if (e != blank.At(x, y)) ++result.inked;
      for (int shift : {16, 8, 0})
        result.worst = std::max(result.worst, std::abs(static_cast<int>((a >> shift) & 0xFF) -
                                                       static_cast<int>((e >> shift) & 0xFF)));
    }
  }
  return result;
}

class TextLayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_.AddFont(kFace, 12, false, false, false);
    host_.AddFont(kFace, 14, true, false, false);
  }

  std::unique_ptr<CLabelUI> Make(const char* tag, const char* attributes, RECT pos = RECT{8, 4, 232, 44}) {
    std::unique_ptr<CLabelUI> label(std::string(tag) == "Button" ? new CButtonUI : new CLabelUI);
    label->SetManager(&host_, nullptr, true);
    label->ApplyAttributeList(attributes);
    label->SetPos(pos);
    return label;
  }

  // Paints a control as the paint pass does: into 32-bit pixels lent to the
  // drawing helpers, or (`lent` false) through the platform's blend.
  static void Paint(CControlUI& control, Canvas& canvas, bool lent = true) {
    const RECT all{0, 0, kWidth, kHeight};
    if (lent) {
      const Render::PixelTarget target(canvas.dc(), canvas.bitmap(), canvas.pixels());
      control.DoPaint(canvas.dc(), all);
    } else {
      control.DoPaint(canvas.dc(), all);
    }
  }

  CSkinHostUI host_;
};

// The text drawn straight into the canvas with GDI+, as the Part describes
// a label's drawing: the font of the GDI font, a solid opaque brush (or the
// effect's brushes), the string format of the text style.
struct Direct {
  std::string text;
  int font;
  uint32_t colour;
  Gdiplus::StringAlignment across, down;
  bool stroke = false;
  uint32_t stroke_colour = 0;
  RECT area{8, 4, 232, 44};
};

void DrawDirect(CSkinHostUI& host, Canvas& canvas, const Direct& d) {
  LOGFONTW log{};
  ::GetObjectW(host.GetFont(d.font), sizeof(log), &log);
  Gdiplus::Font font(canvas.dc(), &log);
  ASSERT_EQ(font.GetLastStatus(), Gdiplus::Ok);
  Gdiplus::Graphics graphics(canvas.dc());
  Gdiplus::StringFormat format;
  format.SetAlignment(d.across);
  format.SetLineAlignment(d.down);
  format.SetFormatFlags(Gdiplus::StringFormatFlagsNoWrap);
  const std::wstring wide = korvac::AnsiToWide(d.text);
  const Gdiplus::RectF area(static_cast<Gdiplus::REAL>(d.area.left), static_cast<Gdiplus::REAL>(d.area.top),
                            static_cast<Gdiplus::REAL>(d.area.right - d.area.left),
                            static_cast<Gdiplus::REAL>(d.area.bottom - d.area.top));
  auto argb = [](uint32_t c) { return Gdiplus::Color(0xFF, (c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); };
  if (d.stroke) {
    Gdiplus::SolidBrush stroke(argb(d.stroke_colour));
    const Gdiplus::REAL steps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    Gdiplus::StringFormat effect;  // near/centre: the effect's defaults
    effect.SetAlignment(Gdiplus::StringAlignmentNear);
    effect.SetLineAlignment(Gdiplus::StringAlignmentCenter);
    for (const auto& step : steps) {
      graphics.DrawString(wide.c_str(), static_cast<INT>(wide.size()), &font,
                          Gdiplus::RectF(area.X + step[0], area.Y + step[1], area.Width, area.Height), &effect,
                          &stroke);
    }
    Gdiplus::SolidBrush text(argb(d.colour));
    graphics.DrawString(wide.c_str(), static_cast<INT>(wide.size()), &font, area, &effect, &text);
    return;
  }
  Gdiplus::SolidBrush brush(argb(d.colour));
  graphics.DrawString(wide.c_str(), static_cast<INT>(wide.size()), &font, area, &format, &brush);
}

// The layer blends GDI+'s own premultiplied pixels over the background
// with the toolkit's integer blend, where GDI+ drawing straight blends its
// coverage itself: one string may differ by rounding, at most 2 of 255 in
// a channel (the coverage rounded to 8 bits, then the blend), which no eye
// tells apart. Outlined text draws five overlapping strings, and in the
// layer each of them rounds the premultiplied colour of faint edge pixels
// once more: at most 6 there. A wrong place, font, colour or alpha differs
// by far more (tens to hundreds).
constexpr int kTolerance = 2;
constexpr int kOverlapTolerance = 6;

TEST_F(TextLayerTest, CachedTextMatchesTextDrawnStraight) {
  struct Case {
    const char* comment;
    const char* tag;
    const char* attributes;
    Direct direct;
  } cases[] = {
      {"a label's Chinese text, vertically centred, in the default colour", "Label", "text=\"安装目录\" font=\"0\"",
       {"安装目录", 0, 0xFF000000, Gdiplus::StringAlignmentNear, Gdiplus::StringAlignmentCenter}},
      {"a bold centred button text in a colour", "Button",
       "text=\"恢复默认路径\" font=\"1\" textcolor=\"#FF2080E0\"",
       {"恢复默认路径", 1, 0xFF2080E0, Gdiplus::StringAlignmentCenter, Gdiplus::StringAlignmentCenter}},
      {"right-aligned mixed text at the top of its area", "Label",
       "text=\"所需空间: 193.0M  可用空间: 57G\" font=\"0\" align=\"right\" textcolor=\"#FF5B6B7F\"",
       {"所需空间: 193.0M  可用空间: 57G", 0, 0xFF5B6B7F, Gdiplus::StringAlignmentFar, Gdiplus::StringAlignmentNear}},
      {"white effect text outlined in blue, both opaque", "Label",
       "text=\"主人你不要我了么\" font=\"1\" textcolor=\"#FFFFFFFF\" enabledeffect=\"true\" enabledstroke=\"true\" "
       "strokecolor=\"#FF2D6CC0\" transtext=\"255\" transtext1=\"255\"",
       {"主人你不要我了么", 1, 0xFFFFFFFF, Gdiplus::StringAlignmentNear, Gdiplus::StringAlignmentCenter, true,
        0xFF2D6CC0}},
  };
  for (const Case& c : cases) {
    for (Background background : {Background::kWhite, Background::kGradient}) {
      for (bool lent : {true, false}) {
        SCOPED_TRACE(std::string(c.comment) + (background == Background::kWhite ? ", over white" : ", over a gradient") +
                     (lent ? ", into lent pixels" : ", through the platform"));
        auto label = Make(c.tag, c.attributes);
        auto layered = MakeCanvas(background), direct = MakeCanvas(background), blank = MakeCanvas(background);
        Paint(*label, *layered, lent);
        DrawDirect(host_, *direct, c.direct);
        const Comparison first = Compare(*layered, *direct, *blank);
        EXPECT_GT(first.inked, 50) << "the text drew nothing";
        EXPECT_LE(first.worst, c.direct.stroke ? kOverlapTolerance : kTolerance);
        // Painted again from the layer it kept, over a fresh background.
        auto again = MakeCanvas(background);
        Paint(*label, *again, lent);
        EXPECT_EQ(Compare(*again, *layered, *blank).worst, 0);
      }
    }
  }
}

// Each change of something the text depends on shows at the next paint:
// the label then looks exactly like a new label made with the change.
TEST_F(TextLayerTest, EveryChangeDrawsTheLayerAgain) {
  const char* base = "text=\"开始安装\" font=\"0\" textcolor=\"#FF333333\"";
  const char* effect =
      "text=\"开始安装\" font=\"0\" textcolor=\"#FFFFFFFF\" enabledeffect=\"true\" enabledstroke=\"true\" "
      "strokecolor=\"#FF2D6CC0\" transtext=\"255\" transtext1=\"255\"";
  struct Case {
    const char* comment;
    const char* attributes;
    std::function<void(CLabelUI&, CSkinHostUI&)> change;
  } cases[] = {
      {"the text", base, [](CLabelUI& l, CSkinHostUI&) { l.SetText("完成"); }},
      {"the font index", base, [](CLabelUI& l, CSkinHostUI&) { l.SetFont(1); }},
      {"the host's font behind the same index", base,
       [](CLabelUI&, CSkinHostUI& h) {
         h.RemoveAllFonts();
         h.AddFont(kFace, 20, false, false, false);
       }},
      {"the text colour", base, [](CLabelUI& l, CSkinHostUI&) { l.SetTextColor(0xFFD0342C); }},
      {"disabled: the disabled colour", base, [](CLabelUI& l, CSkinHostUI&) { l.SetEnabled(false); }},
      {"the style", base, [](CLabelUI& l, CSkinHostUI&) { l.SetTextStyle(kTextCenter | kTextVCenter); }},
      {"the padding", base, [](CLabelUI& l, CSkinHostUI&) { l.SetTextPadding(RECT{30, 0, 0, 0}); }},
      {"the size", base, [](CLabelUI& l, CSkinHostUI&) { l.SetPos(RECT{8, 4, 232, 24}); }},
      {"the place", base, [](CLabelUI& l, CSkinHostUI&) { l.SetPos(RECT{40, 10, 232, 44}); }},
      {"the effect switched on", base,
       [](CLabelUI& l, CSkinHostUI&) { l.ApplyAttributeList("enabledeffect=\"true\" textcolor1=\"#FFD0342C\" transtext=\"255\" transtext1=\"255\"");
       }},
      {"the stroke colour", effect, [](CLabelUI& l, CSkinHostUI&) { l.SetAttribute("strokecolor", "#FFD0342C"); }},
      {"the stroke switched off", effect,
       [](CLabelUI& l, CSkinHostUI&) { l.SetAttribute("enabledstroke", "false"); }},
      {"the text's opacity", effect, [](CLabelUI& l, CSkinHostUI&) { l.SetAttribute("transtext", "90"); }},
      {"a shadow", effect,
       [](CLabelUI& l, CSkinHostUI&) {
         l.ApplyAttributeList("enabledshadow=\"true\" shadowoffset=\"3,3\" transshadow=\"255\" transshadow1=\"255\"");
       }},
      {"the effect's alignment", effect, [](CLabelUI& l, CSkinHostUI&) { l.SetAttribute("halign", "bottom"); }},
      {"the effect text", effect, [](CLabelUI& l, CSkinHostUI&) { l.SetText("完成"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.comment);
    SetUp();  // the fonts as they were
    auto label = Make("Label", c.attributes);
    auto before = MakeCanvas(Background::kGradient);
    Paint(*label, *before);
    c.change(*label, host_);
    auto after = MakeCanvas(Background::kGradient);
    Paint(*label, *after);

    // A label that never had a layer, with the same state.
    auto fresh = Make("Label", c.attributes);
    c.change(*fresh, host_);
    auto expected = MakeCanvas(Background::kGradient);
    Paint(*fresh, *expected);
    auto blank = MakeCanvas(Background::kGradient);
    EXPECT_GT(Compare(*expected, *before, *blank).worst, 40) << "the change must show";
    EXPECT_EQ(Compare(*after, *expected, *blank).worst, 0);
    host_.RemoveAllFonts();
  }
}

// A text area too large for a layer is drawn straight, and a layer drawn
// only where the control is painted.
TEST_F(TextLayerTest, LargeAreasDrawStraightAndPaintingStaysInThePaintRectangle) {
  auto huge = Make("Label", "text=\"安装目录\"", RECT{0, 4, 120000, 44});
  auto canvas = MakeCanvas(Background::kWhite), blank = MakeCanvas(Background::kWhite);
  Paint(*huge, *canvas);
  EXPECT_GT(Compare(*canvas, *blank, *blank).worst, 40) << "drawn without a layer";

  auto label = Make("Label", "text=\"安装目录安装目录\" font=\"1\" align=\"center\"");
  auto half = MakeCanvas(Background::kWhite);
  {
    const Render::PixelTarget target(half->dc(), half->bitmap(), half->pixels());
    label->DoPaint(half->dc(), RECT{0, 0, kWidth / 2, kHeight});
  }
  for (int y = 0; y < kHeight; ++y)
    for (int x = kWidth / 2; x < kWidth; ++x) ASSERT_EQ(half->At(x, y), 0xFFFFFFu) << x << "," << y;
  auto whole = MakeCanvas(Background::kWhite);
  Paint(*label, *whole);
  int inked_left = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth / 2; ++x) {
      ASSERT_EQ(half->At(x, y), whole->At(x, y));
      inked_left += whole->At(x, y) != 0xFFFFFF;
    }
  EXPECT_GT(inked_left, 20);
}

TEST(TextLayer, KeysDifferWhenAnyPartDiffers) {
  EXPECT_TRUE(TextLayerKey().Add(1).Add(std::string("ab")) == TextLayerKey().Add(1).Add(std::string("ab")));
  EXPECT_FALSE(TextLayerKey().Add(1).Add(std::string("ab")) == TextLayerKey().Add(2).Add(std::string("ab")));
  // The text's length is part of the key: "a" + "bc" is not "ab" + "c".
  EXPECT_FALSE(TextLayerKey().Add(std::string("a")).Add(std::string("bc")) ==
               TextLayerKey().Add(std::string("ab")).Add(std::string("c")));
}

}  // namespace
}  // namespace SkinUI
