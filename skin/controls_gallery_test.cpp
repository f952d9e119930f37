// Every control kind in one window with Chinese texts, as the two wizards
// use them; the picture is kept as skin_controls_gallery.bmp in the test's
// folder of the build tree for a person to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "skin/button_gif.h"
#include "skin/label.h"
#include "skin/progress.h"
#include "skin/rich_edit.h"
#include "tests/skin/gif_writer.h"
#include "tests/skin/skin_window.h"

namespace SkinUI {
namespace {

using skintest::SkinWindow;

// A rounded-looking button face: a 1-pixel border and a vertical gradient.
std::string Face(const char* name, uint32_t top, uint32_t bottom, uint32_t border) {
  // Each pixel on the 1-pixel frame (x 0 or 39, y 0 or 19) is `border`. Inside it, each colour
  // byte runs in a straight line from `top` at y 0 to `bottom` at y 19; for example, a byte going
  // from 0xFD to 0xE6 is 0xFD at y 0 and 0xFD + (0xE6 - 0xFD) * 19 / 19 = 0xE6 at y 19.
  return skintest::WriteBmp(name, 40, 20, [=](int x, int y) {
    if (x == 0 || y == 0 || x == 39 || y == 19) return border;
    auto mix = [&](int shift) {
      int a = (top >> shift) & 0xFF, b = (bottom >> shift) & 0xFF;
      return static_cast<uint32_t>(a + (b - a) * y / 19) << shift;
    };
    return mix(16) | mix(8) | mix(0);
  });
}

std::string Box(const char* name, bool ticked) {
  // A grey 1-pixel frame around white. When `ticked` is true, an 8-by-8 square from 4 to 11 on
  // both axes is filled as well, so the selected image differs from the normal one only in its
  // middle.
  return skintest::WriteBmp(name, 16, 16, [ticked](int x, int y) -> uint32_t {
    if (x == 0 || y == 0 || x == 15 || y == 15) return 0x7A8A99;
    if (ticked && x >= 4 && x <= 11 && y >= 4 && y <= 11) return 0x2D8CF0;
    return 0xFFFFFF;
  });
}

std::string GallerySkin() {
  const std::string normal = Face("g_normal.bmp", 0xFDFDFD, 0xE6E9ED, 0xB8C0C8);
  const std::string hot = Face("g_hot.bmp", 0xEAF4FF, 0xCFE6FF, 0x5AA0E6);
  const std::string green = Face("g_green.bmp", 0x62C46E, 0x3FA34D, 0x2F8A3C);
  const std::string unticked = Box("g_box.bmp", false), ticked = Box("g_ticked.bmp", true);
  const std::string track = skintest::WriteBmp("g_track.bmp", 8, 8, [](int, int) { return 0xDDE3EA; });
  // The top byte starts at 0x2D and rises by one every 8 columns, so column 199 gives 0x2D + 199 /
  // 8 = 0x2D + 24. The two low bytes stay fixed, and the bar's colour changes along its length.
  const std::string fill = skintest::WriteBmp("g_fill.bmp", 200, 10, [](int x, int) {
    return static_cast<uint32_t>(0x2D + x / 8) << 16 | 0x8CF0;
  });
  // The first frame gets a 20-by-20 square (x 40 to 59, y 18 to 37) set to index 1. The second
  // frame stays plain, so the two frames differ only in that square.
  skintest::GifFrame dot = skintest::SolidFrame(100, 56, 0, 20);
  for (int y = 18; y < 38; ++y)
    for (int x = 40; x < 60; ++x) dot.indices[y * 100 + x] = 1;
  const std::string gif = skintest::WriteFile(
      "g_anim.gif", skintest::MakeGif(100, 56, {0xF5F7FA, 0xFF8A3D}, {dot, skintest::SolidFrame(100, 56, 0, 20)}));
  // Builds the file='...' form of an image string. `extra` appends more keys, such as the corner
  // insets the buttons pass.
  auto img = [](const std::string& path, const char* extra = "") {
    return "file='" + path + "'" + extra;
  };
  auto button = [&](const char* name, const char* pos, const char* text, const std::string& face,
                    const char* colour) {
    return std::string("<Button name=\"") + name + "\" float=\"true\" pos=\"" + pos + "\" text=\"" + text +
           "\" textcolor=\"" + colour + "\" normalimage=\"" + img(face, " corner='3,3,3,3'") + "\" hotimage=\"" +
           img(hot, " corner='3,3,3,3'") + "\"/>";
  };
  // The box is 16 by 16 at y 118 to 134. Its label starts 22 pixels to the right and is 88 wide,
  // at y 112 to 140. For x 156 the box spans 156 to 172 and the label 178 to 266, which is the
  // check box label area the test inspects.
  auto check = [&](const char* name, int x, const char* text, bool selected) {
    const std::string pos = std::to_string(x) + ",118," + std::to_string(x + 16) + ",134";
    const std::string label_pos = std::to_string(x + 22) + ",112," + std::to_string(x + 110) + ",140";
    return std::string("<CheckBox name=\"") + name + "\" float=\"true\" pos=\"" + pos + "\" normalimage=\"" +
           img(unticked) + "\" hotimage=\"" + img(unticked) + "\" selectedimage=\"" + img(ticked) + "\"" +
           (selected ? " selected=\"true\"" : "") + "/><Label float=\"true\" pos=\"" + label_pos + "\" text=\"" +
           text + "\" textcolor=\"#FF333333\"/>";
  };
  // The window size matches the 460 by 330 that the test gives SkinWindow. The track Control and
  // the Progress share one position, so the progress fill is drawn over the track image.
  return "<Window size=\"460,330\"><Font name=\"新宋体\" size=\"12\"/><Font name=\"微软雅黑\" size=\"14\"/>"
         "<Font name=\"微软雅黑\" size=\"20\"/>"
         "<VerticalLayout bkcolor=\"#FFF5F7FA\">"
         "<Label name=\"title\" float=\"true\" pos=\"130,14,450,52\" font=\"2\" text=\"呜呜呜，主人你不要我了么？\" "
         "textcolor=\"#FFFFFFFF\" enabledeffect=\"true\" enabledstroke=\"true\" strokecolor=\"#FF2D6CC0\" "
         "transtext=\"255\" transtext1=\"255\" valign=\"center\"/>"
         "<ButtonGif name=\"gif\" float=\"true\" pos=\"16,8,0,0\" width=\"100\" height=\"56\" NormalGifFile=\"" +
         img(gif) +
         "\"/>"
         "<Label float=\"true\" pos=\"130,56,450,80\" font=\"1\" text=\"卸载之前，能问你最后一个问题吗？\" "
         "textcolor=\"#FF555555\"/>"
         "<Label float=\"true\" pos=\"16,86,450,110\" text=\"请告诉我们卸载的原因，我们一定改进：\" "
         "textcolor=\"#FF333333\" align=\"left\" textpadding=\"0,6,0,0\"/>" +
         check("col1", 16, "界面不好看", true) + check("col2", 156, "速度比较慢", false) +
         check("col3", 296, "程序崩溃", false) +
         "<RichEdit name=\"reason\" float=\"true\" pos=\"16,148,444,206\" font=\"0\" inset=\"6,5,6,5\" "
         "bkcolor=\"#FFFFFFFF\" bordersize=\"1\" bordercolor=\"#FFB8C0C8\" text=\"其他原因：希望能更快一些\"/>"
         "<Label float=\"true\" pos=\"16,214,200,234\" text=\"正在卸载...\" textcolor=\"#FF555555\"/>"
         "<Control float=\"true\" pos=\"16,236,444,246\" bkimage=\"" + img(track) + "\"/>"
         "<Progress name=\"progress\" float=\"true\" pos=\"16,236,444,246\" value=\"60\" foreimage=\"" + img(fill) +
         "\"/>" +
         button("next1", "70,272,180,306", "曾经爱过", normal, "#FF333333") +
         button("next", "190,272,300,306", "累觉不爱", normal, "#FF333333") +
         button("close1Btn", "310,272,420,306", "继续爱", green, "#FFFFFFFF") +
         "</VerticalLayout></Window>";
}

// How many pixels of a rectangle differ clearly from `background`.
int Inked(const std::vector<uint32_t>& pixels, int width, RECT area, uint32_t background) {
  // A pixel counts when the sum of its three low-byte differences from `background` is above 96,
  // so faint smoothing around glyphs is ignored. For example, 0xFFFFFF against 0xF5F7FA differs by
  // 10 + 8 + 5 = 23 and does not count.
  int count = 0;
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) {
      // Pixels are row-major with `width` per row, so `area` must lie inside the captured image.
      uint32_t p = pixels[static_cast<size_t>(y) * width + x];
      int diff = 0;
      for (int shift = 0; shift < 24; shift += 8)
        diff += std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((background >> shift) & 0xFF));
      count += diff > 96;
    }
  }
  return count;
}

TEST(ControlsGallery, EveryControlDrawsItsChineseText) {
  SkinWindow window(GallerySkin(), 460, 330);
  // The point (245, 289) lies inside the "next" button's pos of 190 to 300 by 272 to 306, so that
  // button shows its hot image.
  window.MouseMove(245, 289);  // the middle button hot
  // Lets the window handle the mouse move and repaint before the capture.
  window.Pump(100);
  std::vector<uint32_t> pixels = window.Capture("skin_controls_gallery.bmp");
  constexpr uint32_t kBackground = 0xF5F7FA;
  // Each area copies a control's pos. The rich edit area starts at 22,153, which is its pos 16,148
  // moved by its inset of 6,5. The button area lies inside "next1", whose normal face is a
  // gradient, so its background value sits between the gradient's two ends.
  const struct {
    const char* what;
    RECT area;
    uint32_t background;
  } texts[] = {
      {"outlined title", {130, 14, 450, 52}, kBackground},
      {"subtitle", {130, 56, 450, 80}, kBackground},
      {"check box label", {178, 112, 266, 140}, kBackground},
      {"rich edit text", {22, 153, 300, 175}, 0xFFFFFF},
      {"button text", {80, 280, 170, 300}, 0xF0F2F4},
  };
  // More than 40 clearly inked pixels per area shows that text was drawn there, not only the
  // background.
  for (const auto& t : texts) EXPECT_GT(Inked(pixels, 460, t.area, t.background), 40) << t.what;
  // The title's outline is drawn in the stroke colour around white text:
  // pixels near that blue, and near white, inside the title.
  int stroke = 0, white = 0;
  for (int y = 14; y < 52; ++y) {
    for (int x = 130; x < 450; ++x) {
      uint32_t p = pixels[static_cast<size_t>(y) * 460 + x];
      int r = p >> 16, g = (p >> 8) & 0xFF, b = p & 0xFF;
      // `stroke` counts pixels within a total channel distance of 90 from 0x2D6CC0, which is the
      // title's strokecolor in the skin. `white` counts pixels that are almost pure white, which
      // comes from the textcolor.
      stroke += std::abs(r - 0x2D) + std::abs(g - 0x6C) + std::abs(b - 0xC0) < 90;
      white += r > 250 && g > 250 && b > 250;
    }
  }
  EXPECT_GT(stroke, 100);
  EXPECT_GT(white, 20);
}

}  // namespace
}  // namespace SkinUI
