/*
 * Tests the drawing helpers, mostly through image strings and controls painted on small canvases
 * whose pixels are read back. Pictures are written as PNG files named "render test ..." in the
 * working directory and loaded through a host's image cache. The blend test checks
 * BlendPremultiplied against a floating-point reference. The faded-picture test checks that the
 * direct path (lent pixels in either row order, and a moved window origin) and the platform path
 * (pixels not lent, a complex clip, a display bitmap) give the same pixels. Other tests cover the
 * image cache, colour adjustment and which backgrounds count as opaque.
 */
#include "skin/render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "skin/control.h"
#include "skin/gdi_handles.h"
#include "skin/image_loader.h"
#include "skin/pixels.h"
#include "skin/skin_host.h"
#include "tests/skin/canvas.h"
#include "tests/skin/png_writer.h"

namespace SkinUI {
namespace {

// Opaque colours written as 0xAARRGGBB.
constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kYellow = 0xFFFFFF00;
constexpr uint32_t kWhite = 0xFFFFFFFF, kGray = 0xFF808080, kBlack = 0xFF000000;

using skintest::Canvas;

// Uses EXPECT rather than ASSERT because gtest's ASSERT returns from the function, which only
// works in functions returning void.
std::string Picture(const char* name, int width, int height, const std::vector<uint32_t>& argb) {
  std::string path = std::string("render test ") + name + ".png";
  EXPECT_TRUE(korvac_test::WritePng(path, width, height, argb));
  return path;
}

// Every channel within `tolerance` of the expected colour.
::testing::AssertionResult Near(uint32_t actual, uint32_t expected, int tolerance = 2) {
  // Compares only red, green and blue; the alpha byte of a canvas pixel is not checked.
  for (int shift : {16, 8, 0}) {
    int a = (actual >> shift) & 0xFF;
    int e = (expected >> shift) & 0xFF;
    if (std::abs(a - e) > tolerance) {
      char text[64];
      std::snprintf(text, sizeof(text), "%06X is not near %06X", actual, expected & 0xFFFFFF);
      return ::testing::AssertionFailure() << text;
    }
  }
  return ::testing::AssertionSuccess();
}

// 12 x 12: 4-pixel corners red, green, blue, yellow; edges gray; middle white.
std::string NinePatch() {
  // Row-major storage, 12 pixels to a row.
  std::vector<uint32_t> p(144);
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 12; ++x) {
      bool left = x < 4, right = x >= 8, top = y < 4, bottom = y >= 8;
      uint32_t c = kWhite;
      if (top && left) c = kRed;
      else if (top && right) c = kGreen;
      else if (bottom && left) c = kBlue;
      else if (bottom && right) c = kYellow;
      else if (top || bottom || left || right) c = kGray;
      p[y * 12 + x] = c;
    }
  }
  return Picture("nine", 12, 12, p);
}

TEST(Render, NinePatchKeepsItsCornersUnstretched) {
  CSkinHostUI host;
  const std::string file = NinePatch();
  Canvas canvas(60, 50, kBlack);
  const RECT item{10, 10, 50, 40};
  // The item is 40 x 30 at (10,10). The 4-pixel corners cover 10..13, so 14 is in the middle, and
  // the right-hand corners start at 50 - 4 = 46.
  ASSERT_TRUE(Render::DrawImageString(canvas.dc(), &host, item, item,
                                      ("file='" + file + "' corner='4,4,4,4'").c_str()));
  EXPECT_TRUE(Near(canvas.At(10, 10), kRed));
  EXPECT_TRUE(Near(canvas.At(13, 13), kRed));
  EXPECT_TRUE(Near(canvas.At(14, 14), kWhite)) << "the corner does not grow";
  EXPECT_TRUE(Near(canvas.At(46, 10), kGreen));
  EXPECT_TRUE(Near(canvas.At(49, 13), kGreen));
  EXPECT_TRUE(Near(canvas.At(10, 39), kBlue));
  EXPECT_TRUE(Near(canvas.At(49, 39), kYellow));
  EXPECT_TRUE(Near(canvas.At(30, 11), kGray)) << "the top edge stretches along";
  EXPECT_TRUE(Near(canvas.At(30, 25), kWhite));
  // Right and bottom edges are exclusive, so (50,40) lies just outside the item.
  EXPECT_TRUE(Near(canvas.At(9, 9), kBlack)) << "nothing outside the item";
  EXPECT_TRUE(Near(canvas.At(50, 40), kBlack));

  // With hole the middle stays undrawn.
  Canvas holed(60, 50, kBlack);
  Render::DrawImageString(holed.dc(), &host, item, item, ("file='" + file + "' corner='4,4,4,4' hole='true'").c_str());
  EXPECT_TRUE(Near(holed.At(30, 25), kBlack));
  EXPECT_TRUE(Near(holed.At(10, 10), kRed));
}

TEST(Render, SourceAndDestSelectAndPlaceThePart) {
  CSkinHostUI host;
  std::vector<uint32_t> stripes(100);
  // Indices 0..49 are rows 0..4.
  for (int i = 0; i < 100; ++i) stripes[i] = i < 50 ? kRed : kBlue;  // top half red
  const std::string file = Picture("stripes", 10, 10, stripes);
  const RECT item{0, 0, 20, 20};

  Canvas source(20, 20, kBlack);
  Render::DrawImageString(source.dc(), &host, item, item, ("file='" + file + "' source='0,5,10,10'").c_str());
  EXPECT_TRUE(Near(source.At(0, 0), kBlue)) << "the lower half stretched over the whole control";
  EXPECT_TRUE(Near(source.At(19, 19), kBlue));

  Canvas dest(20, 20, kBlack);
  // A 10 x 10 dest matches the picture, so it is drawn unstretched, and (14,14) shows the
  // picture's last row, which is blue.
  Render::DrawImageString(dest.dc(), &host, item, item, ("file='" + file + "' dest='5,5,15,15'").c_str());
  EXPECT_TRUE(Near(dest.At(4, 4), kBlack));
  EXPECT_TRUE(Near(dest.At(5, 5), kRed));
  EXPECT_TRUE(Near(dest.At(14, 14), kBlue));
  EXPECT_TRUE(Near(dest.At(15, 15), kBlack));

  // A source beyond the picture is cut to it; a dest beyond the control
  // is cut to the control; the paint rectangle limits the drawing.
  Canvas cut(40, 40, kBlack);
  // Only the top half of the control is painted.
  const RECT paint{0, 0, 20, 10};
  Render::DrawImageString(cut.dc(), &host, item, paint,
                          ("file='" + file + "' source='0,0,500,500' dest='0,0,900,900'").c_str());
  EXPECT_TRUE(Near(cut.At(5, 5), kRed));
  EXPECT_TRUE(Near(cut.At(25, 5), kBlack));
  EXPECT_TRUE(Near(cut.At(5, 15), kBlack)) << "outside the paint rectangle";
}

TEST(Render, TilesRepeatTheMiddleAndOnlyWhereThePaintRectangleIs) {
  CSkinHostUI host;
  // 4 x 3: a 1-pixel border; the middle is a red and a blue column.
  std::vector<uint32_t> pixels(12, kGray);
  pixels[5] = kRed;
  pixels[6] = kBlue;
  const std::string file = Picture("tile", 4, 3, pixels);
  // A huge control painted in a small area: the tiles drawn are those that
  // meet the paint rectangle, not the millions the control would hold.
  const RECT item{0, 0, 30000, 30000};
  const RECT paint{10, 10, 30, 20};
  Canvas canvas(40, 30, kBlack);
  Render::DrawImageString(canvas.dc(), &host, item, paint,
                          ("file='" + file + "' corner='1,1,1,1' xtiled='true' ytiled='true'").c_str());
  // The middle starts at x = 1: columns 1, 3, 5, ... red, 2, 4, ... blue.
  EXPECT_TRUE(Near(canvas.At(11, 12), kRed));
  // The first tile meeting paint starts at 1 + (10 - 1) / 2 * 2 = 9, so 11 is red and 12 is blue;
  // 29 is odd, so it is red.
  EXPECT_TRUE(Near(canvas.At(12, 12), kBlue));
  EXPECT_TRUE(Near(canvas.At(29, 19), kRed));
  // The borders lie in rows 0 and 29999 and columns 0 and 29999, far from paint, so only tiles
  // appear.
  EXPECT_TRUE(Near(canvas.At(9, 12), kBlack)) << "outside the paint rectangle";
  EXPECT_TRUE(Near(canvas.At(31, 12), kBlack));
}

TEST(Render, FadeMaskAndGray) {
  CSkinHostUI host;
  std::vector<uint32_t> white(16, kWhite);
  const std::string plain = Picture("white", 4, 4, white);
  const RECT item{0, 0, 4, 4};
  Canvas faded(4, 4, kBlack);
  Render::DrawImageString(faded.dc(), &host, item, item, ("file='" + plain + "' fade='128'").c_str());
  // Premultiplied white at fade 128 over black gives 255 * 128 / 255 = 128 in each channel.
  EXPECT_TRUE(Near(faded.At(1, 1), 0x808080, 3));

  std::vector<uint32_t> masked(16, kRed);
  // Index 5, pixel (1,1), is made magenta to match the mask.
  masked[5] = 0xFFFF00FF;
  const std::string magenta = Picture("magenta", 4, 4, masked);
  Canvas mask(4, 4, kBlack);
  Render::DrawImageString(mask.dc(), &host, item, item, ("file='" + magenta + "' mask='#FFFF00FF'").c_str());
  EXPECT_TRUE(Near(mask.At(1, 1), kBlack)) << "the mask colour is transparent";
  EXPECT_TRUE(Near(mask.At(2, 2), kRed));

  // gray is part of the cache entry, so a second host draws the grey one.
  CSkinHostUI gray_host;
  const std::string red = Picture("red", 4, 4, std::vector<uint32_t>(16, kRed));
  Canvas gray(4, 4, kBlack);
  Render::DrawImageString(gray.dc(), &gray_host, item, item, ("file='" + red + "' gray='true'").c_str());
  // Red weighs 0.299 in the grey, so 255 becomes 76, which is 0x4C, in every channel.
  EXPECT_TRUE(Near(gray.At(1, 1), 0x4C4C4C, 2)) << "0.299 of red";
}

TEST(Render, TransparentPixelsBlendOverWhatIsThere) {
  CSkinHostUI host;
  std::vector<uint32_t> pixels(4, 0x80FF0000);  // half-transparent red
  pixels[3] = 0x00000000;                       // fully transparent
  const std::string file = Picture("half", 2, 2, pixels);
  const TImageInfo* info = host.GetImageEx(file.c_str());
  ASSERT_NE(info, nullptr);
  EXPECT_TRUE(info->alpha);
  Canvas canvas(2, 2, 0xFF0000FF);
  const RECT item{0, 0, 2, 2};
  Render::DrawImageString(canvas.dc(), &host, item, item, file.c_str());
  // Premultiplied red 128 over blue gives red 128 and blue 255 * (1 - 128 / 255) = 127.
  EXPECT_TRUE(Near(canvas.At(0, 0), 0x80007F, 3));
  // Index 3 is (1,1), which is fully transparent, so the blue stays.
  EXPECT_TRUE(Near(canvas.At(1, 1), 0x0000FF));

  const std::string opaque = Picture("opaque", 2, 2, std::vector<uint32_t>(4, kGreen));
  // A picture whose every alpha is 255 is marked without alpha, so with fade 255 it is copied
  // rather than blended.
  EXPECT_FALSE(host.GetImageEx(opaque.c_str())->alpha);
}

TEST(Render, ColourFillsAndAControlsBackground) {
  const RECT item{0, 0, 10, 10};
  struct Case {
    const char* comment;
    const char* attributes;
    uint32_t top;
    uint32_t bottom;
  } cases[] = {
      {"six digits have alpha 0 and draw nothing", "bkcolor=\"#FF0000\"", kWhite, kWhite},
      {"opaque black", "bkcolor=\"#FF000000\"", kBlack, kBlack},
      {"half-transparent black over white", "bkcolor=\" #80000000\"", 0x7F7F7F, 0x7F7F7F},
      {"a gradient from red to blue", "bkcolor=\"#FFFF0000\" bkcolor2=\"#FF0000FF\"", kRed, kBlue},
  };
  // The tolerance is 30 because a gradient's first and last rows lie near its end colours, not
  // exactly on them.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.comment);
    CControlUI control;
    control.ApplyAttributeList(c.attributes);
    control.SetPos(item);
    Canvas canvas(10, 10, kWhite);
    control.DoPaint(canvas.dc(), item);
    EXPECT_TRUE(Near(canvas.At(5, 0), c.top, 30));
    EXPECT_TRUE(Near(canvas.At(5, 9), c.bottom, 30));
  }
}

// Colours of controls with colorhsl under the process-wide adjustment
// (hue 180, saturation 100 and lightness 100 change nothing), worked out
// by hand: #336699 is hue 210, saturation 0.5, lightness 0.4; turned by 60
// to hue 270 it is #663399.
TEST(Render, ColorHslAdjustsTheColoursOfControlsThatAskForIt) {
  struct Case {
    const char* comment;
    bool use;
    short hue, saturation, lightness;
    const char* attributes;
    uint32_t middle;  // bkcolor at the centre
    uint32_t edge;    // the border's pixel at the top-left
  } cases[] = {
      {"no change", true, 180, 100, 100, "colorhsl=\"true\" bkcolor=\"#FFFF0000\"", kRed, kRed},
      {"red turned by 120 is green", true, 300, 100, 100, "colorhsl=\"true\" bkcolor=\"#FFFF0000\"", kGreen, kGreen},
      {"red turned back by 120 is blue", true, 60, 100, 100, "colorhsl=\"true\" bkcolor=\"#FFFF0000\"", kBlue, kBlue},
      {"no saturation: grey of the same lightness", true, 180, 0, 100, "colorhsl=\"true\" bkcolor=\"#FFFF0000\"",
       0x808080, 0x808080},
      {"half the lightness", true, 180, 100, 50, "colorhsl=\"true\" bkcolor=\"#FFFF0000\"", 0x800000, 0x800000},
      {"double the lightness: white", true, 180, 100, 200, "colorhsl=\"true\" bkcolor=\"#FFFF0000\"", kWhite,
       kWhite},
      {"#336699 turned by 60; the red border to yellow", true, 240, 100, 100,
       "colorhsl=\"true\" bkcolor=\"#FF336699\"", 0x663399, 0xFFFF00},
      {"a control without colorhsl keeps its colours", true, 300, 100, 100, "bkcolor=\"#FFFF0000\"", kRed, kRed},
      {"the adjustment turned off", false, 300, 100, 100, "colorhsl=\"true\" bkcolor=\"#FFFF0000\"", kRed, kRed},
  };
  // Hue 180 means no change, 300 turns the hue by +120 and 60 by -120; saturation and lightness
  // scale from 100.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.comment);
    // SetHSL is process-wide, so every case sets it, and the last line of the test turns it off
    // for the tests that follow.
    CSkinHostUI::SetHSL(c.use, c.hue, c.saturation, c.lightness);
    CControlUI control;
    control.ApplyAttributeList(c.attributes);
    // A red 1-pixel border, so pixel (0,0) shows how border colours are adjusted.
    control.ApplyAttributeList("bordercolor=\"#FFFF0000\" bordersize=\"1\"");
    const RECT item{0, 0, 10, 10};
    control.SetPos(item);
    Canvas canvas(10, 10, kBlack);
    control.DoPaint(canvas.dc(), item);
    EXPECT_TRUE(Near(canvas.At(5, 5), c.middle, 1));
    EXPECT_TRUE(Near(canvas.At(0, 0), c.edge, 1)) << "the border colour too";
  }
  CSkinHostUI::SetHSL(false, 180, 100, 100);
}

TEST(Render, MissingOrCorruptPicturesDrawNothingAndAreTriedAgain) {
  CSkinHostUI host;
  // Three files that must fail to decode: the PNG signature followed by text, a file cut in half,
  // and one that claims a huge size.
  korvac_test::WriteFile("render test corrupt.png", "\x89PNG\r\n\x1a\nnot a picture at all");
  std::string truncated = korvac_test::EncodePng(8, 8, std::vector<uint32_t>(64, kRed));
  truncated.resize(truncated.size() / 2);
  korvac_test::WriteFile("render test truncated.png", truncated);
  // A header that claims 100000 x 100000 pixels is refused before
  // anything is allocated for them.
  std::string huge = korvac_test::EncodePng(1, 1, {kRed});
  // In the PNG format, bytes 16..19 and 20..23 hold the IHDR width and height, big-endian; both
  // get the same four bytes.
  huge[16] = huge[20] = 0;
  huge[17] = huge[21] = 1;
  huge[18] = huge[22] = static_cast<char>(0x86);
  huge[19] = huge[23] = static_cast<char>(0xA0);
  korvac_test::WriteFile("render test huge.png", huge);
  for (const char* name : {"render test missing.png", "render test corrupt.png", "render test truncated.png",
                           "render test huge.png"}) {
    SCOPED_TRACE(name);
    Canvas canvas(4, 4, kBlack);
    const RECT item{0, 0, 4, 4};
    // A picture that cannot be had still counts as drawn: the call returns true and the canvas
    // stays unchanged.
    EXPECT_TRUE(Render::DrawImageString(canvas.dc(), &host, item, item, name));
    EXPECT_TRUE(Near(canvas.At(1, 1), kBlack));
    EXPECT_EQ(host.GetImage(name), nullptr) << "nothing cached: the next paint tries again";
  }
  // Only a missing context or a missing host gives false.
  EXPECT_FALSE(Render::DrawImageString(nullptr, &host, RECT{}, RECT{}, "x.png"));
  Canvas canvas(4, 4, kBlack);
  EXPECT_FALSE(Render::DrawImageString(canvas.dc(), nullptr, RECT{}, RECT{}, "x.png"));
}

// "Source over" of one premultiplied pixel, the source scaled by `fade`,
// in floating point: the reference the toolkit's integer blends must meet.
uint32_t ReferenceBlend(uint32_t dest, uint32_t source, int fade) {
  // Every channel, alpha included, is s * f + d * (1 - a * f) with f = fade / 255. For source
  // 0x80400020 over 0xFFFFFFFF at fade 255: alpha 128 + 127 = 255, red 64 + 127 = 191, blue 32 +
  // 127 = 159.
  const double scale = fade / 255.0;
  const double source_alpha = (source >> 24) * scale / 255.0;
  uint32_t out = 0;
  for (int shift : {0, 8, 16, 24}) {
    const double s = ((source >> shift) & 0xFF) * scale;
    const double d = (dest >> shift) & 0xFF;
    // The cap covers colours above their alpha: 0x80FF0000 over 0xFF123456 would give red 255 + 9,
    // which is held at 255.
    const double value = std::min(255.0, s + d * (1.0 - source_alpha));
    out |= static_cast<uint32_t>(std::lround(value)) << shift;
  }
  return out;
}

::testing::AssertionResult NearArgb(uint32_t actual, uint32_t expected, int tolerance) {
  // Checks all four channels, alpha too, unlike Near.
  for (int shift : {0, 8, 16, 24}) {
    if (std::abs(static_cast<int>((actual >> shift) & 0xFF) - static_cast<int>((expected >> shift) & 0xFF)) >
        tolerance) {
      char text[64];
      std::snprintf(text, sizeof(text), "%08X is not near %08X", actual, expected);
      return ::testing::AssertionFailure() << text;
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(Blend, PremultipliedSourceOverMatchesTheReference) {
  // Seven pixels a row, so that the four-at-a-time loop and its tail both
  // run; every kind of alpha, and colours above their alpha.
  const std::vector<uint32_t> source = {0x00000000, 0x01010000, 0x80400020, 0xFE00FE7F, 0xFFFF8000,
                                        0x80FF0000, 0x00101010, 0x40404040, 0xC0102030, 0xFF000000,
                                        0x20000010, 0x7F7F7F7F, 0x03020100, 0xFFFFFFFF};
  const std::vector<uint32_t> dest = {0xFF0000FF, 0xFF00FF00, 0xFFFFFFFF, 0x00000000, 0x80808080,
                                      0xFF123456, 0xFFFFFFFF, 0xFF000000, 0xFF0000FF, 0x40404040,
                                      0xFFFFFFFF, 0xFF808080, 0xFF00FF00, 0x00000000};
  // Fade 0 must leave dest untouched and fade 255 must apply the source in full; 1 and 254 lie
  // next to those ends.
  for (int fade : {0, 1, 128, 240, 254, 255}) {
    SCOPED_TRACE("fade " + std::to_string(fade));
    // Rows in memory bottom-up: the pitch is negative.
    std::vector<uint32_t> out = dest;
    // out.data() + 7 is the second stored row, taken as the top. Pitch -7 steps back to the first
    // stored row, so both rows are blended in bottom-up order.
    BlendPremultiplied(out.data() + 7, -7, source.data() + 7, -7, 7, 2, static_cast<uint8_t>(fade));
    for (size_t i = 0; i < out.size(); ++i) {
      EXPECT_TRUE(NearArgb(out[i], ReferenceBlend(dest[i], source[i], fade), 1)) << "pixel " << i;
    }
  }
}

// A 32-bit DIB section with its rows in memory bottom-up.
class BottomUpCanvas {
 public:
  // A positive biHeight makes the DIB bottom-up, so the first row in memory is the picture's
  // bottom row; biCompression stays 0, which is BI_RGB.
  BottomUpCanvas(int width, int height, uint32_t background) : width_(width), height_(height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    bitmap_.reset(::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    bits_ = static_cast<uint32_t*>(bits);
    dc_.reset(::CreateCompatibleDC(nullptr));
    old_ = ::SelectObject(dc_.get(), bitmap_.get());
    for (int i = 0; i < width * height; ++i) bits_[i] = background;
  }
  // The old bitmap is selected back before dc_ and then bitmap_ are destroyed, so the bitmap is no
  // longer selected when it is deleted.
  ~BottomUpCanvas() { ::SelectObject(dc_.get(), old_); }
  HDC dc() const { return dc_.get(); }
  Render::PixelView pixels() const {
    // The top row is the last one in memory and the pitch is negative, as PixelView expects for
    // bottom-up rows.
    return Render::PixelView{bits_ + (height_ - 1) * width_, -static_cast<ptrdiff_t>(width_), width_, height_};
  }
  HBITMAP bitmap() const { return static_cast<HBITMAP>(bitmap_.get()); }
  // GdiFlush runs first so that batched drawing has reached the pixels; row y is stored at index
  // height - 1 - y.
  uint32_t At(int x, int y) const {
    ::GdiFlush();
    return bits_[(height_ - 1 - y) * width_ + x] & 0xFFFFFF;
  }

 private:
  int width_;
  int height_;
  uint32_t* bits_ = nullptr;
  UniqueGdiObject bitmap_;
  UniqueMemoryDc dc_;
  HGDIOBJ old_ = nullptr;
};

// Reads a pixel of any context, whatever its bitmap.
uint32_t PixelOf(HDC dc, int x, int y) {
  // GetPixel returns 0x00BBGGRR, which is turned into 0xRRGGBB for Near. This reads a bitmap of
  // the display's format, whose memory the test cannot reach.
  const COLORREF c = ::GetPixel(dc, x, y);
  return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

TEST(Render, FadedPicturesBlendAsTheReferenceOnEveryKindOfTarget) {
  // 8 x 4, alpha rising across, colour changing down.
  std::vector<uint32_t> argb(32);
  for (int y = 0; y < 4; ++y) {
    // Alpha x * 36 runs from 0 to 252 across; red falls by 40 per row, green stays 0x30 and blue
    // rises by 60 per row.
    for (int x = 0; x < 8; ++x) argb[y * 8 + x] = (static_cast<uint32_t>(x * 36) << 24) | (0xF0 - y * 40) << 16 | 0x3000 | (y * 60);
  }
  // The top-right pixel is made fully opaque, so an alpha of 255 is tested too.
  argb[7] = 0xFF20C040;
  const std::string file = Picture("faded", 8, 4, argb);
  // Integer premultiplication, because the reference blend takes premultiplied sources.
  auto premultiplied = [&](int x, int y) {
    const uint32_t p = argb[y * 8 + x];
    const uint32_t a = p >> 24;
    return (a << 24) | ((p >> 16 & 0xFF) * a / 255) << 16 | ((p >> 8 & 0xFF) * a / 255) << 8 | (p & 0xFF) * a / 255;
  };
  const uint32_t background = 0xFF3060A0;
  // The item is 8 x 4 like the picture, so nothing is stretched and every lent target can take the
  // direct path.
  const RECT item{2, 3, 10, 7};

  for (int fade : {0, 77, 240, 255}) {
    SCOPED_TRACE("fade " + std::to_string(fade));
    const std::string image = "file='" + file + "' fade='" + std::to_string(fade) + "'";
    auto expected = [&](int x, int y) {
      // Outside the item the background stays; inside, each pixel is the reference blend of the
      // matching picture pixel.
      if (x < item.left || x >= item.right || y < item.top || y >= item.bottom) return background & 0xFFFFFF;
      return ReferenceBlend(background, premultiplied(x - item.left, y - item.top), fade) & 0xFFFFFF;
    };
    CSkinHostUI host;

    // Lent pixels, top-down and bottom-up, also with logical coordinates
    // moved by the window origin: drawn straight into.
    Canvas top_down(12, 10, background);
    {
      // Scoped so that the target is popped before the pixels are read.
      const Render::PixelTarget lent(top_down.dc(), top_down.bitmap(), top_down.pixels());
      ASSERT_TRUE(Render::DrawImageString(top_down.dc(), &host, item, item, image.c_str()));
    }
    BottomUpCanvas bottom_up(12, 10, background);
    {
      const Render::PixelTarget lent(bottom_up.dc(), bottom_up.bitmap(), bottom_up.pixels());
      Render::DrawImageString(bottom_up.dc(), &host, item, item, image.c_str());
    }
    Canvas moved(12, 10, background);
    {
      const Render::PixelTarget lent(moved.dc(), moved.bitmap(), moved.pixels());
      ::SetWindowOrgEx(moved.dc(), 1, 2, nullptr);
      const RECT moved_item{item.left + 1, item.top + 2, item.right + 1, item.bottom + 2};
      Render::DrawImageString(moved.dc(), &host, moved_item, moved_item, image.c_str());
      ::SetWindowOrgEx(moved.dc(), 0, 0, nullptr);
    }
    // The platform blends pixels that were not lent, a lent bitmap under
    // a clip that is not one rectangle, and a bitmap of the display's
    // format.
    Canvas not_lent(12, 10, background);
    Render::DrawImageString(not_lent.dc(), &host, item, item, image.c_str());
    Canvas clipped(12, 10, background);
    {
      const Render::PixelTarget lent(clipped.dc(), clipped.bitmap(), clipped.pixels());
      // A rounded clip is a complex region, so ReadDirectTarget refuses and the platform blends.
      // Its rounded corners lie away from the item, so no item pixel is cut.
      UniqueGdiObject round(::CreateRoundRectRgn(0, 0, 13, 11, 4, 4));
      ::SelectClipRgn(clipped.dc(), static_cast<HRGN>(round.get()));
      Render::DrawImageString(clipped.dc(), &host, item, item, image.c_str());
    }
    // A bitmap compatible with the screen, not a DIB, so no pixels can be lent; it is filled with
    // DrawColor and read back with GetPixel.
    UniqueGdiObject display_bitmap(::CreateCompatibleBitmap(korvac::WindowDc(nullptr).get(), 12, 10));
    UniqueMemoryDc display(::CreateCompatibleDC(nullptr));
    ScopedSelect select(display.get(), display_bitmap.get());
    Render::DrawColor(display.get(), RECT{0, 0, 12, 10}, background);
    Render::DrawImageString(display.get(), &host, item, item, image.c_str());

    for (int y = 0; y < 10; ++y) {
      for (int x = 0; x < 12; ++x) {
        SCOPED_TRACE("pixel " + std::to_string(x) + "," + std::to_string(y));
        // Every target must come within 1 per channel of the reference.
        EXPECT_TRUE(Near(top_down.At(x, y), expected(x, y), 1));
        EXPECT_TRUE(Near(bottom_up.At(x, y), expected(x, y), 1));
        EXPECT_TRUE(Near(moved.At(x, y), expected(x, y), 1));
        EXPECT_TRUE(Near(not_lent.At(x, y), expected(x, y), 1));
        EXPECT_TRUE(Near(clipped.At(x, y), expected(x, y), 1));
        EXPECT_TRUE(Near(PixelOf(display.get(), x, y), expected(x, y), 1));
      }
    }
  }
}

TEST(ImageCache, OneEntryPerNameUntilEmptied) {
  CSkinHostUI host;
  std::vector<uint32_t> pixels(4, kRed);
  pixels[0] = 0xFFFF00FF;
  const std::string file = Picture("cache", 2, 2, pixels);
  // The first use decodes with the magenta mask, which makes pixel 0 transparent.
  const TImageInfo* first = host.GetImageEx(file.c_str(), nullptr, 0xFFFF00FF);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->alpha);
  EXPECT_EQ(host.GetImageEx(file.c_str(), nullptr, 0), first) << "the mask of the first use wins";
  EXPECT_EQ(host.GetImageCount(), 1u);
  host.RemoveAllImages();
  EXPECT_EQ(host.GetImageCount(), 0u);
  const TImageInfo* again = host.GetImageEx(file.c_str(), nullptr, 0);
  ASSERT_NE(again, nullptr);
  EXPECT_FALSE(again->alpha) << "decoded again, now without the mask";
  // The masked pixel is whole again, in a fresh or a lent bitmap alike.
  EXPECT_EQ(again->bits[0], 0xFFFF00FFu);
  EXPECT_EQ(again->bits[3], kRed);
  // A picture of another size never takes a bitmap the cache let go.
  host.RemoveAllImages();
  const std::string wide = Picture("cache-wide", 3, 1, std::vector<uint32_t>(3, kRed));
  const TImageInfo* other = host.GetImageEx(wide.c_str(), nullptr, 0);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->width, 3);
  EXPECT_EQ(other->bits[2], kRed);
  // A resource type needs a name that begins with a digit.
  EXPECT_EQ(host.AddImage("abc", "PNG"), nullptr);
  EXPECT_EQ(host.AddImage("999", "PNG"), nullptr) << "no such resource";
}

// A window with a background snapshot leaves it out where its root paints
// opaque: which backgrounds count.
TEST(Render, PaintsOpaqueOnlyWhereNothingBeneathCanShow) {
  CSkinHostUI host;
  const std::string opaque = Picture("opaque-bg", 4, 4, std::vector<uint32_t>(16, kBlue));
  std::vector<uint32_t> holed(16, kBlue);
  // Index 5, pixel (1,1), is half-transparent.
  holed[5] = 0x80000080;
  const std::string translucent = Picture("translucent-bg", 4, 4, holed);
  // Builds a bkimage attribute around a picture file, with any extra image-string attributes.
  auto with = [](const std::string& file, const char* extra = "") {
    return "bkimage=\"file='" + file + "'" + extra + "\"";
  };
  const RECT all{0, 0, 20, 20};
  struct Case {
    const char* comment;
    std::string attributes;
    RECT asked;
    // The expected answer. A gradient counts as not opaque even between two opaque colours, and a
    // source outside the picture is cut to nothing.
    bool opaque;
  } cases[] = {
      {"nothing", "", all, false},
      {"an opaque colour", "bkcolor=\"#FF102030\"", all, true},
      {"a translucent colour", "bkcolor=\"#80102030\"", all, false},
      {"a gradient", "bkcolor=\"#FF102030\" bkcolor2=\"#FF405060\"", all, false},
      {"an opaque picture stretched over the control", with(opaque), all, true},
      {"a picture with one translucent pixel", with(translucent), all, false},
      {"an opaque picture faded", with(opaque, " fade='200'"), all, false},
      {"an opaque picture over part of the control", with(opaque, " dest='0,0,10,20'"), all, false},
      {"the part it covers", with(opaque, " dest='0,0,10,20'"), RECT{2, 2, 8, 18}, true},
      {"a nine-patch with a hole", with(opaque, " corner='1,1,1,1' hole='true'"), all, false},
      {"a source outside the picture", with(opaque, " source='8,8,12,12'"), all, false},
      {"a missing picture", with("no such picture.png"), all, false},
      {"rounded corners", "bkcolor=\"#FF102030\" borderround=\"4,4\"", all, false},
      {"a rectangle past the control", "bkcolor=\"#FF102030\"", RECT{10, 10, 30, 30}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.comment);
    CControlUI control;
    control.SetManager(&host, nullptr, true);
    control.ApplyAttributeList(c.attributes.c_str());
    control.SetPos(all);
    // The cases expect true only when every pixel of the asked rectangle is painted opaque; a
    // rectangle reaching past the control gives false.
    EXPECT_EQ(control.PaintsOpaque(c.asked), c.opaque);
  }
}

// Emptying the cache reads a picture file again when it is next drawn: a
// file changed on disk shows its new pixels, also when its bitmap and the
// decoder's memory are the ones of the last decode.
TEST(ImageCache, AFileChangedOnDiskIsReadAgainAfterEmptying) {
  CSkinHostUI host;
  const std::string file = Picture("changing", 64, 64, std::vector<uint32_t>(64 * 64, kRed));
  const TImageInfo* red = host.GetImageEx(file.c_str());
  ASSERT_NE(red, nullptr);
  EXPECT_EQ(red->bits[64 * 64 - 1], kRed);
  // The same path is written again in blue while the red decode is still cached.
  Picture("changing", 64, 64, std::vector<uint32_t>(64 * 64, kBlue));
  EXPECT_EQ(host.GetImageEx(file.c_str())->bits[0], kRed) << "cached until emptied";
  host.RemoveAllImages();
  host.ReloadImages();
  const TImageInfo* blue = host.GetImageEx(file.c_str());
  ASSERT_NE(blue, nullptr);
  // The first pixel, one in the middle and the last pixel are all checked, so a buffer only partly
  // refreshed would show.
  for (int i : {0, 64 * 32 + 17, 64 * 64 - 1}) EXPECT_EQ(blue->bits[i], kBlue) << i;
}

}  // namespace
}  // namespace SkinUI
