// The animated GIF button in a real window, built through the builder
// callback: frames seen in order at their delays, read back as pixels.
#include "skin/button_gif.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/skin/gif_writer.h"
#include "tests/skin/skin_window.h"

namespace SkinUI {
namespace {

using skintest::MakeGif;
using skintest::SkinWindow;
using skintest::SolidFrame;

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kYellow = 0xFFFF00, kWhite = 0xFFFFFF;

std::string GifSkin(const std::string& value) {
  return "<Window size=\"200,100\"><VerticalLayout bkcolor=\"#FFFFFFFF\">"
         "<ButtonGif name=\"gif\" float=\"true\" pos=\"10,10,0,0\" width=\"100\" height=\"56\" NormalGifFile=\"" +
         value + "\"/></VerticalLayout></Window>";
}

std::string FileValue(const char* name, const std::string& gif) {
  return "file='" + skintest::WriteFile(name, gif) + "'";
}

// The colours shown at the button's middle and when each first appeared,
// sampled while the window runs.
struct Change {
  uint32_t colour;
  DWORD at;
};
std::vector<Change> Watch(SkinWindow& window, DWORD ms) {
  std::vector<Change> changes;
  const DWORD start = ::GetTickCount();
  while (::GetTickCount() - start < ms) {
    uint32_t colour = window.Pixel(60, 38);
    if (changes.empty() || changes.back().colour != colour) changes.push_back({colour, ::GetTickCount() - start});
    window.Pump(5);
  }
  return changes;
}

TEST(ButtonGif, FramesFollowInOrderAtTheirDelay) {
  const std::string gif = MakeGif(100, 56, {kRed, kGreen, kBlue}, {SolidFrame(100, 56, 0, 25), SolidFrame(100, 56, 1, 25),
                                                                  SolidFrame(100, 56, 2, 25)});
  SkinWindow window(GifSkin(FileValue("three.gif", gif)), 200, 100);
  auto* button = window.Find<CButtonGifUI>("gif");
  ASSERT_NE(button, nullptr) << "made by the builder callback";
  ASSERT_NE(button->GetGifHandler(), nullptr);
  EXPECT_EQ(button->GetGifHandler()->GetFrameCount(), 3);

  std::vector<Change> changes = Watch(window, 2600);
  ASSERT_GE(changes.size(), 6u);
  const uint32_t order[] = {kRed, kGreen, kBlue};
  for (size_t i = 0; i < changes.size(); ++i) EXPECT_EQ(changes[i].colour, order[i % 3]) << "change " << i;
  // Each frame for one period (250 ms). A busy machine delivers a timer
  // message late while the next one keeps its schedule, and a change is
  // seen at the next sample, so single periods vary; their mean and median
  // are held to the delay.
  std::vector<DWORD> periods;
  for (size_t i = 2; i < changes.size(); ++i) periods.push_back(changes[i].at - changes[i - 1].at);
  const DWORD mean = (changes.back().at - changes[1].at) / static_cast<DWORD>(periods.size());
  EXPECT_GE(mean, 225u);
  std::sort(periods.begin(), periods.end());
  EXPECT_LE(periods[periods.size() / 2], 400u) << "median period";
}

TEST(ButtonGif, TicksStepThroughTheFramesAsSequenced) {
  // A long delay keeps the real timer out of the way; ticks are delivered
  // by hand, as the host delivers them.
  const std::string gif = MakeGif(100, 56, {kRed, kGreen, kBlue}, {SolidFrame(100, 56, 0, 3000),
                                                                  SolidFrame(100, 56, 1, 3000),
                                                                  SolidFrame(100, 56, 2, 3000)});
  SkinWindow window(GifSkin(FileValue("ticks.gif", gif)), 200, 100);
  auto* button = window.Find<CButtonGifUI>("gif");
  ASSERT_NE(button, nullptr);
  InputEventUI tick;
  tick.type = kEventTimer;
  tick.wparam = CButtonGifUI::kTimerId;
  std::vector<uint32_t> shown{window.Pixel(60, 38)};
  for (int i = 0; i < 4; ++i) {
    button->Event(tick);
    shown.push_back(window.Pixel(60, 38));
  }
  // The first tick shows frame 0 again, every later one the next frame.
  EXPECT_EQ(shown, (std::vector<uint32_t>{kRed, kRed, kGreen, kBlue, kRed}));
  // A repaint between two ticks shows the frame at the index, which after
  // a tick is already the next one.
  button->Invalidate();
  EXPECT_EQ(window.Pixel(60, 38), kGreen);
  button->Event(tick);
  EXPECT_EQ(window.Pixel(60, 38), kGreen);
}

TEST(ButtonGif, SingleFrameStaysAndReplacingRestartsFromTheFirstFrame) {
  SkinWindow window(GifSkin(FileValue("one.gif", MakeGif(100, 56, {kRed}, {SolidFrame(100, 56, 0, 5)}))), 200, 100);
  auto* button = window.Find<CButtonGifUI>("gif");
  ASSERT_NE(button, nullptr);
  std::vector<Change> still = Watch(window, 400);
  ASSERT_EQ(still.size(), 1u);
  EXPECT_EQ(still[0].colour, kRed);

  const std::string two = MakeGif(100, 56, {kBlue, kYellow}, {SolidFrame(100, 56, 0, 20), SolidFrame(100, 56, 1, 20)});
  button->SetAttribute("NormalGifFile", FileValue("two.gif", two).c_str());
  std::vector<Change> replaced = Watch(window, 1000);
  ASSERT_GE(replaced.size(), 2u);
  EXPECT_EQ(replaced[0].colour, kBlue);
  EXPECT_EQ(replaced[1].colour, kYellow);
}

TEST(ButtonGif, FromAResourceOfTypePngAndWithAMask) {
  // Left half red, right half green; green is masked out.
  skintest::GifFrame halves = SolidFrame(100, 56, 0, 10);
  for (int y = 0; y < 56; ++y)
    for (int x = 50; x < 100; ++x) halves.indices[y * 100 + x] = 1;
  const korvac::UniqueModule module =
      skintest::MakeResourceModule("PNG", 110, MakeGif(100, 56, {kRed, kGreen}, {halves}));
  ASSERT_TRUE(module);
  CSkinHostUI::SetResourceInstance(module.get());
  SkinWindow window(GifSkin("res='110' restype='png' mask='#FF00FF00'"), 200, 100);
  CSkinHostUI::SetResourceInstance(::GetModuleHandleA(nullptr));
  auto* button = window.Find<CButtonGifUI>("gif");
  ASSERT_NE(button, nullptr);
  ASSERT_NE(button->GetGifHandler(), nullptr) << "decoded by its content, not its type name";
  EXPECT_EQ(window.Pixel(30, 30), kRed);
  EXPECT_EQ(window.Pixel(90, 30), kWhite) << "masked pixels are transparent";
}

TEST(ButtonGif, BadPicturesGiveAButtonWithoutAnimation) {
  const std::string good = MakeGif(100, 56, {kRed, kGreen}, {SolidFrame(100, 56, 0, 5), SolidFrame(100, 56, 1, 5)});
  std::string huge = good;
  huge[6] = huge[7] = huge[8] = huge[9] = '\xFF';  // a canvas of 65535 x 65535
  const struct {
    const char* what;
    std::string value;
  } cases[] = {
      {"missing file", "file='no such.gif'"},
      {"truncated", FileValue("cut.gif", good.substr(0, good.size() / 2))},
      {"absurd canvas", FileValue("huge.gif", huge)},
      {"not a picture", FileValue("text.gif", "just some text, no picture at all")},
      {"a PNG-typed resource that is not there", "res='4321' restype='png'"},
      {"empty", ""},
  };
  for (const auto& c : cases) {
    SkinWindow window(GifSkin(c.value), 200, 100);
    auto* button = window.Find<CButtonGifUI>("gif");
    ASSERT_NE(button, nullptr) << c.what;
    EXPECT_EQ(button->GetGifHandler(), nullptr) << c.what;
    EXPECT_EQ(window.Pixel(60, 38), kWhite) << c.what;
    window.Pump(100);
  }
}

TEST(ButtonGif, BehavesAsAButtonForTheMouse) {
  SkinWindow window(GifSkin(FileValue("still.gif", MakeGif(100, 56, {kRed}, {SolidFrame(100, 56, 0, 50)}))), 200, 100);
  auto* button = window.Find<CButtonGifUI>("gif");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->GetInterface("ButtonGif"), button);
  EXPECT_EQ(button->GetInterface("Button"), nullptr);
  window.MouseMove(60, 38);
  EXPECT_TRUE(button->GetState() & kStateHot);
  window.notices.clear();
  window.Click(60, 38);
  ASSERT_FALSE(window.notices.empty());
  EXPECT_EQ(window.notices.back().type, "click");
  EXPECT_EQ(window.notices.back().sender, "gif");
  button->SetVisible(false);
  window.Pump(50);
  EXPECT_EQ(window.Pixel(60, 38), kWhite);
}

}  // namespace
}  // namespace SkinUI
