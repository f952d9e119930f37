#include "skin/render.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "skin/control.h"
#include "skin/gdi_handles.h"
#include "skin/image_loader.h"
#include "skin/skin_host.h"
#include "tests/skin/png_writer.h"

namespace SkinUI {
namespace {

constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kYellow = 0xFFFFFF00;
constexpr uint32_t kWhite = 0xFFFFFFFF, kGray = 0xFF808080, kBlack = 0xFF000000;

// A 32-bit offscreen bitmap to draw into and read back.
class Canvas {
 public:
  Canvas(int width, int height, uint32_t background) : width_(width) {
    bitmap_ = CreatePremultipliedBitmap(width, height, &bits_);
    dc_.reset(::CreateCompatibleDC(nullptr));
    old_ = ::SelectObject(dc_.get(), bitmap_.get());
    for (int i = 0; i < width * height; ++i) bits_[i] = background;
  }
  ~Canvas() { ::SelectObject(dc_.get(), old_); }
  HDC dc() const { return dc_.get(); }
  // 0xRRGGBB of a pixel.
  uint32_t At(int x, int y) const {
    ::GdiFlush();
    return bits_[y * width_ + x] & 0xFFFFFF;
  }

 private:
  int width_;
  uint32_t* bits_ = nullptr;
  UniqueGdiObject bitmap_;
  UniqueMemoryDc dc_;
  HGDIOBJ old_ = nullptr;
};

std::string Picture(const char* name, int width, int height, const std::vector<uint32_t>& argb) {
  std::string path = std::string("render test ") + name + ".png";
  EXPECT_TRUE(korvac_test::WritePng(path, width, height, argb));
  return path;
}

// Every channel within `tolerance` of the expected colour.
::testing::AssertionResult Near(uint32_t actual, uint32_t expected, int tolerance = 2) {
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
  for (int i = 0; i < 100; ++i) stripes[i] = i < 50 ? kRed : kBlue;  // top half red
  const std::string file = Picture("stripes", 10, 10, stripes);
  const RECT item{0, 0, 20, 20};

  Canvas source(20, 20, kBlack);
  Render::DrawImageString(source.dc(), &host, item, item, ("file='" + file + "' source='0,5,10,10'").c_str());
  EXPECT_TRUE(Near(source.At(0, 0), kBlue)) << "the lower half stretched over the whole control";
  EXPECT_TRUE(Near(source.At(19, 19), kBlue));

  Canvas dest(20, 20, kBlack);
  Render::DrawImageString(dest.dc(), &host, item, item, ("file='" + file + "' dest='5,5,15,15'").c_str());
  EXPECT_TRUE(Near(dest.At(4, 4), kBlack));
  EXPECT_TRUE(Near(dest.At(5, 5), kRed));
  EXPECT_TRUE(Near(dest.At(14, 14), kBlue));
  EXPECT_TRUE(Near(dest.At(15, 15), kBlack));

  // A source beyond the picture is cut to it; a dest beyond the control
  // is cut to the control; the paint rectangle limits the drawing.
  Canvas cut(40, 40, kBlack);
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
  EXPECT_TRUE(Near(canvas.At(12, 12), kBlue));
  EXPECT_TRUE(Near(canvas.At(29, 19), kRed));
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
  EXPECT_TRUE(Near(faded.At(1, 1), 0x808080, 3));

  std::vector<uint32_t> masked(16, kRed);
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
  EXPECT_TRUE(Near(canvas.At(0, 0), 0x80007F, 3));
  EXPECT_TRUE(Near(canvas.At(1, 1), 0x0000FF));

  const std::string opaque = Picture("opaque", 2, 2, std::vector<uint32_t>(4, kGreen));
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

TEST(Render, MissingOrCorruptPicturesDrawNothingAndAreTriedAgain) {
  CSkinHostUI host;
  korvac_test::WriteFile("render test corrupt.png", "\x89PNG\r\n\x1a\nnot a picture at all");
  std::string truncated = korvac_test::EncodePng(8, 8, std::vector<uint32_t>(64, kRed));
  truncated.resize(truncated.size() / 2);
  korvac_test::WriteFile("render test truncated.png", truncated);
  // A header that claims 100000 x 100000 pixels is refused before
  // anything is allocated for them.
  std::string huge = korvac_test::EncodePng(1, 1, {kRed});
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
    EXPECT_TRUE(Render::DrawImageString(canvas.dc(), &host, item, item, name));
    EXPECT_TRUE(Near(canvas.At(1, 1), kBlack));
    EXPECT_EQ(host.GetImage(name), nullptr) << "nothing cached: the next paint tries again";
  }
  EXPECT_FALSE(Render::DrawImageString(nullptr, &host, RECT{}, RECT{}, "x.png"));
  Canvas canvas(4, 4, kBlack);
  EXPECT_FALSE(Render::DrawImageString(canvas.dc(), nullptr, RECT{}, RECT{}, "x.png"));
}

TEST(ImageCache, OneEntryPerNameUntilEmptied) {
  CSkinHostUI host;
  std::vector<uint32_t> pixels(4, kRed);
  pixels[0] = 0xFFFF00FF;
  const std::string file = Picture("cache", 2, 2, pixels);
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
  // A resource type needs a name that begins with a digit.
  EXPECT_EQ(host.AddImage("abc", "PNG"), nullptr);
  EXPECT_EQ(host.AddImage("999", "PNG"), nullptr) << "no such resource";
}

}  // namespace
}  // namespace SkinUI
