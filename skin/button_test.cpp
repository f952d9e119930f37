// Labels, buttons, check boxes, options and progress bars in a real window
// under real (posted) input, their states read back as pixels.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "skin/button.h"
#include "skin/dialog_builder.h"
#include "skin/label.h"
#include "skin/option.h"
#include "skin/progress.h"
#include "tests/skin/skin_window.h"

namespace SkinUI {
namespace {

using skintest::SkinWindow;

// Colours of the solid test pictures; a pixel read back names the picture being drawn.
constexpr uint32_t kNormal = 0x808080, kHot = 0x2060C0, kPushed = 0x103060;
constexpr uint32_t kUnticked = 0xE0E0E0, kTicked = 0x20A020, kWhite = 0xFFFFFF;

std::string Solid(const char* name, uint32_t colour) {
  // Writes an 8 x 8 bitmap of one colour and returns its path.
  return skintest::WriteBmp(name, 8, 8, [colour](int, int) { return colour; });
}

// A 200 x 11 picture whose red channel counts its columns.
std::string Columns() {
  // The green 0x40 keeps every column, column 0 included, apart from the white background.
  return skintest::WriteBmp("columns.bmp", 200, 11, [](int x, int) { return static_cast<uint32_t>(x) << 16 | 0x4000; });
}

std::string Skin() {
  // The button spans 10,30 to 110,60, so pixel 12,32 is inside it; the check box and options sit
  // at y 70 to 90, the bars at x 10 to 210.
  const std::string normal = Solid("normal.bmp", kNormal), hot = Solid("hot.bmp", kHot),
                    pushed = Solid("pushed.bmp", kPushed), unticked = Solid("unticked.bmp", kUnticked),
                    ticked = Solid("ticked.bmp", kTicked), columns = Columns();
  auto image = [](const std::string& path) { return "file='" + path + "'"; };
  return "<Window size=\"320,240\"><Font name=\"新宋体\" size=\"12\"/>"
         "<VerticalLayout bkcolor=\"#FFFFFFFF\">"
         "<Label name=\"auto\" text=\"标签\"/>"
         "<Button name=\"btn\" float=\"true\" pos=\"10,30,110,60\" text=\"按钮\" normalimage=\"" + image(normal) +
         "\" hotimage=\"" + image(hot) + "\" pushedimage=\"" + image(pushed) + "\"/>"
         "<Button name=\"other\" float=\"true\" pos=\"120,30,220,60\" normalimage=\"" + image(normal) + "\"/>"
         "<CheckBox name=\"chk\" float=\"true\" pos=\"10,70,30,90\" normalimage=\"" + image(unticked) +
         "\" hotimage=\"" + image(unticked) + "\" selectedimage=\"" + image(ticked) + "\"/>"
         "<Option name=\"o1\" group=\"g\" float=\"true\" pos=\"50,70,70,90\" normalimage=\"" + image(unticked) +
         "\" selectedimage=\"" + image(ticked) + "\" selected=\"true\"/>"
         "<Option name=\"o2\" group=\"g\" float=\"true\" pos=\"80,70,100,90\" normalimage=\"" + image(unticked) +
         "\" selectedimage=\"" + image(ticked) + "\"/>"
         "<Option name=\"o3\" group=\"g\" float=\"true\" pos=\"110,70,130,90\" normalimage=\"" + image(unticked) +
         "\" selectedimage=\"" + image(ticked) + "\"/>"
         "<Progress name=\"bar\" float=\"true\" pos=\"10,110,210,121\" foreimage=\"" + image(columns) + "\"/>"
         "<Progress name=\"cut\" float=\"true\" pos=\"10,130,210,141\" isstretchfore=\"false\" value=\"50\" foreimage=\"" +
         image(columns) + "\"/>"
         "</VerticalLayout></Window>";
}

// Focus and init notices are dropped so expected lists hold only clicks and selection changes.
std::vector<std::string> Types(const SkinWindow& window) {
  std::vector<std::string> types;
  for (const auto& n : window.notices)
    if (n.type != "setfocus" && n.type != "killfocus" && n.type != "windowinit") types.push_back(n.type + ":" + n.sender);
  return types;
}

class ButtonTest : public ::testing::Test {
 protected:
  // Each test starts from a fresh window built from Skin().
  ButtonTest() : window(Skin(), 320, 240) {}
  SkinWindow window;
};

TEST_F(ButtonTest, ClickOnlyWhenReleasedInside) {
  const struct {
    const char* what;
    std::vector<POINT> path;  // pressed at the first point, moved, released at the last
    bool click;
  } cases[] = {
      {"pressed and released inside", {{50, 45}, {50, 45}}, true},
      {"dragged out and released outside", {{50, 45}, {150, 100}, {150, 100}}, false},
      {"dragged out and back before release", {{50, 45}, {150, 100}, {60, 40}}, true},
      {"pressed outside and released inside", {{150, 150}, {50, 45}}, false},
  };
  for (const auto& c : cases) {
    window.notices.clear();
    // Moving there first lets the button become hot before the press, as with a real mouse.
    window.MouseMove(c.path.front().x, c.path.front().y);
    window.MouseDown(c.path.front().x, c.path.front().y);
    for (size_t i = 1; i < c.path.size(); ++i) window.MouseMove(c.path[i].x, c.path[i].y);
    // Only paths with a middle point leave the button; the pixel is read after the last move.
    if (c.path.size() > 2) {
      // While dragged outside, the button shows itself released.
      EXPECT_EQ(window.Pixel(12, 32), c.click ? kPushed : kNormal) << c.what;
    }
    window.MouseUp(c.path.back().x, c.path.back().y);
    EXPECT_EQ(Types(window), c.click ? std::vector<std::string>{"click:btn"} : std::vector<std::string>{}) << c.what;
  }
}

TEST_F(ButtonTest, HoverAndPressShowTheirPictures) {
  // Starting far away so the button begins neither hot nor pushed.
  window.MouseMove(300, 200);
  EXPECT_EQ(window.Pixel(12, 32), kNormal);
  window.MouseMove(60, 45);
  EXPECT_EQ(window.Pixel(12, 32), kHot) << "hot under the mouse";
  window.MouseDown(60, 45);
  EXPECT_EQ(window.Pixel(12, 32), kPushed);
  window.MouseUp(60, 45);
  EXPECT_EQ(window.Pixel(12, 32), kHot);
  window.MouseMove(170, 45);
  EXPECT_EQ(window.Pixel(12, 32), kNormal) << "left for another button";
  // The other button has only a normal picture, so hovering it changes nothing.
  EXPECT_EQ(window.Pixel(122, 32), kNormal) << "the other one has no hot picture";
}

TEST_F(ButtonTest, SpaceAndEnterClickTheFocusedButton) {
  auto* button = window.Find<CButtonUI>("btn");
  ASSERT_NE(button, nullptr);
  button->SetFocus();
  // Pumped so the focus notices arrive before the list is cleared.
  window.Pump(20);
  window.notices.clear();
  window.Key(VK_SPACE);
  window.Key(VK_RETURN);
  // Any other key must give no notice.
  window.Key('A');
  EXPECT_EQ(Types(window), (std::vector<std::string>{"click:btn", "click:btn"}));
  button->SetKeyboardEnabled(false);
  window.notices.clear();
  window.Key(VK_SPACE);
  EXPECT_TRUE(Types(window).empty()) << "not while keyboard-disabled";
}

TEST_F(ButtonTest, CheckBoxSendsClickThenSelectChangedAndToggles) {
  auto* box = window.Find<CCheckBoxUI>("chk");
  ASSERT_NE(box, nullptr);
  std::vector<bool> selected_at_click;
  // Records the box's selection at the moment each click notice arrives.
  window.on_notify = [&](NotifyMsgUI& msg) {
    if (msg.type == "click") selected_at_click.push_back(box->IsSelected());
  };
  EXPECT_EQ(window.Pixel(12, 72), kUnticked);
  window.Click(20, 80);
  EXPECT_TRUE(box->IsSelected());
  EXPECT_EQ(window.Pixel(12, 72), kTicked) << "ticked, under the mouse or not";
  window.MouseMove(300, 200);
  EXPECT_EQ(window.Pixel(12, 72), kTicked);
  // A second click unticks it, ending with two click and change pairs.
  window.Click(20, 80);
  EXPECT_FALSE(box->IsSelected());
  EXPECT_EQ(window.Pixel(12, 72), kUnticked);
  EXPECT_EQ(Types(window),
            (std::vector<std::string>{"click:chk", "selectchanged:chk", "click:chk", "selectchanged:chk"}));
  EXPECT_EQ(selected_at_click, (std::vector<bool>{false, true})) << "the click comes before the change";
}

TEST_F(ButtonTest, OptionsOfAGroupSelectOneAtATime) {
  auto* o1 = window.Find<COptionUI>("o1");
  auto* o2 = window.Find<COptionUI>("o2");
  auto* o3 = window.Find<COptionUI>("o3");
  ASSERT_TRUE(o1 && o2 && o3);
  EXPECT_TRUE(o1->IsSelected()) << "selected=\"true\" in the skin";
  window.Click(90, 80);
  EXPECT_EQ(Types(window), (std::vector<std::string>{"click:o2", "selectchanged:o2"}));
  EXPECT_FALSE(o1->IsSelected());
  EXPECT_TRUE(o2->IsSelected());
  EXPECT_EQ(window.Pixel(52, 72), kUnticked);
  EXPECT_EQ(window.Pixel(82, 72), kTicked);
  window.notices.clear();
  // A second click on the selected option sends no selectchanged.
  window.Click(90, 80);
  EXPECT_TRUE(o2->IsSelected()) << "clicking the selected one keeps it";
  EXPECT_EQ(Types(window), (std::vector<std::string>{"click:o2"}));
  window.Click(120, 80);
  EXPECT_FALSE(o2->IsSelected());
  EXPECT_TRUE(o3->IsSelected());
  // Disabling clears button state bits but must not clear the selection.
  o3->SetEnabled(false);
  EXPECT_TRUE(o3->IsSelected()) << "selection survives disabling";
}

TEST_F(ButtonTest, ProgressValuesFillTheirShare) {
  auto* bar = window.Find<CProgressUI>("bar");
  ASSERT_NE(bar, nullptr);
  const struct {
    int value, filled;  // pixels of the 200-pixel bar
  } cases[] = {{0, 0}, {50, 100}, {100, 200}, {150, 200}};
  for (const auto& c : cases) {
    bar->SetValue(c.value);
    window.Pump(20);
    if (c.filled > 0) {
      // Two pixels inside the end of the fill must be coloured and two beyond it white; for value
      // 50 that is x 108 and x 112.
      EXPECT_NE(window.Pixel(10 + c.filled - 2, 115), kWhite) << c.value;
    }
    if (c.filled < 200) {
      EXPECT_EQ(window.Pixel(10 + c.filled + 2, 115), kWhite) << c.value;
    }
    // Stretched: the whole picture over the filled part.
    if (c.filled > 0) {
      // The middle of the fill shows the picture's middle column: for value 50, x 60 is 50 pixels
      // into a 100-pixel fill that squeezes 200 columns, so column about 100.
      int column = static_cast<int>(window.Pixel(10 + c.filled / 2, 115) >> 16);
      EXPECT_NEAR(column, 100, 3) << c.value;
    }
  }
  EXPECT_EQ(bar->GetValue(), 100) << "clamped to the maximum when painted";
  // Not stretched: the picture's own columns under the bar.
  EXPECT_NEAR(static_cast<int>(window.Pixel(10 + 40, 135) >> 16), 40, 1);
  EXPECT_EQ(window.Pixel(10 + 110, 135), kWhite);
}

TEST_F(ButtonTest, LabelWithoutHeightIsItsFontPlusFour) {
  auto* label = window.Find<CLabelUI>("auto");
  ASSERT_NE(label, nullptr);
  // Font 0 is the one the skin's Font element declares.
  const TFontInfo* font = window.host().GetFontInfo(0);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(label->GetHeight(), font->metrics.tmHeight + 4);
}

TEST(OptionGroup, OnlyABoundOptionIsKeptByTheHost) {
  // Built but never attached: the builder's temporary binding leaves no
  // trace in the host's groups, so nothing points at it once it is gone.
  CSkinHostUI host;
  // Built with a host but no window, so the option is never attached.
  CDialogBuilder builder;
  CControlUI* loose = builder.Create("<Window><Option name=\"a\" group=\"g\" selected=\"true\"/></Window>",
                                     nullptr, nullptr, &host);
  ASSERT_NE(loose, nullptr);
  EXPECT_EQ(host.GetOptionGroup("g"), nullptr);
  delete loose;
  EXPECT_EQ(host.GetOptionGroup("g"), nullptr);

  SkinWindow window(Skin(), 320, 240);
  const std::vector<CControlUI*>* group = window.host().GetOptionGroup("g");
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->size(), 3u);
  auto* o3 = window.Find<COptionUI>("o3");
  // Regrouping takes the option out of g and puts it into h.
  o3->SetGroup("h");
  EXPECT_EQ(window.host().GetOptionGroup("g")->size(), 2u) << "moved to its new group";
  EXPECT_EQ(window.host().GetOptionGroup("h")->size(), 1u);
}

TEST(LabelAlign, WordsChangeTheStyle) {
  const struct {
    const char* value;
    UINT style;
  } cases[] = {
      {"center", kTextVCenter | kTextCenter},   // still vertically centred
      {"left", 0},                               // at the top of its area
      {"right", kTextRight},
      {"vcenter", kTextCenter | kTextVCenter | kTextSingleLine},  // "vcenter" holds "center" too
      {"bottom", kTextBottom | kTextSingleLine},
      {"button", kTextVCenter},                  // no word: unchanged
  };
  // A fresh label for each word, so each style starts from the label's default.
  for (const auto& c : cases) {
    CLabelUI label;
    label.SetAttribute("align", c.value);
    EXPECT_EQ(label.GetTextStyle(), c.style) << c.value;
  }
}

}  // namespace
}  // namespace SkinUI
