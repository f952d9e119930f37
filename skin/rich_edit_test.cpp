// The rich edit in a real window: typing through the message loop, the
// text limit, Enter and Tab with and without the control wanting them.
#include "skin/rich_edit.h"

#include <gtest/gtest.h>

#include <string>

#include "skin/button.h"
#include "tests/skin/skin_window.h"

namespace SkinUI {
namespace {

using skintest::SkinWindow;

// One rich edit with the given attributes over a button that follows it in
// the tab order.
std::string Skin(const std::string& attributes) {
  return "<Window size=\"300,160\"><Font name=\"新宋体\" size=\"12\"/>"
         "<VerticalLayout bkcolor=\"#FFFFFFFF\">"
         "<RichEdit name=\"edit\" float=\"true\" pos=\"10,10,290,90\" font=\"0\" bordersize=\"1\" "
         "bordercolor=\"#FF808080\" inset=\"4,4,4,4\" " +
         attributes +
         "/>"
         "<Button name=\"next\" float=\"true\" pos=\"10,100,110,130\" text=\"下一步\"/>"
         "</VerticalLayout></Window>";
}

class RichEditTest : public ::testing::Test {
 protected:
  void Open(const std::string& attributes) {
    window = std::make_unique<SkinWindow>(Skin(attributes), 300, 160);
    edit = window->Find<CRichEditUI>("edit");
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(edit->HasTextHost()) << "the system's text services";
    window->Click(150, 50);  // focuses it
    ASSERT_TRUE(edit->IsFocused());
    window->notices.clear();
  }
  int Returns() const {
    int n = 0;
    for (const auto& notice : window->notices) n += notice.type == "return";
    return n;
  }

  std::unique_ptr<SkinWindow> window;
  CRichEditUI* edit = nullptr;
};

TEST_F(RichEditTest, TypedAsciiAndChineseComeBackInTheAnsiCodePage) {
  Open("");
  window->Type(L"abc ");
  window->Type(L"\x4E2D\x6587");  // 中文, as an input method delivers it
  window->Key(VK_BACK);
  window->Type(L"\x5B57");  // 字
  EXPECT_EQ(edit->GetText(), "abc 中字");
  // The text is drawn: dark pixels appear inside the text area.
  int dark = 0;
  for (int y = 14; y < 40; ++y)
    for (int x = 14; x < 120; ++x) dark += (window->Pixel(x, y) & 0xFF) < 0x80;
  EXPECT_GT(dark, 20);
}

TEST_F(RichEditTest, TheLimitHoldsForTypingAndForSetText) {
  Open("");
  edit->SetLimitText(5);
  window->Type(L"abc\x4E00\x4E8C\x4E09\x56DB");
  EXPECT_EQ(edit->GetText(), "abc一二");
  // Longer text is cut at a character boundary: never half of a
  // double-byte character.
  edit->SetText("一二三四五六七");
  EXPECT_EQ(edit->GetText(), "一二三四五");
  edit->SetText("ab一二三四");
  EXPECT_EQ(edit->GetText(), "ab一二三");
}

TEST_F(RichEditTest, EnterAndTabByWhatTheControlWants) {
  const struct {
    const char* attributes;
    const char* text;  // after typing a, Enter, b, Tab, c
    int returns;
    bool tab_moves_focus;
  } cases[] = {
      {"", "a\rb\tc", 0, false},                                   // the defaults take both
      {"wantreturn=\"false\"", "ab\tc", 1, false},                 // Enter sends "return"
      {"wanttab=\"false\"", "a\rbc", 0, true},                     // Tab moves on
      {"multiline=\"false\"", "ab\tc", 0, false},                  // one line: Enter inserts nothing
      {"multiline=\"false\" wantreturn=\"false\"", "ab\tc", 1, false},
  };
  for (const auto& c : cases) {
    Open(c.attributes);
    window->Type(L"a");
    window->Key(VK_RETURN);
    window->Type(L"b");
    window->Key(VK_TAB);
    if (c.tab_moves_focus) {
      EXPECT_FALSE(edit->IsFocused()) << c.attributes;
      EXPECT_TRUE(window->Find<CButtonUI>("next")->IsFocused()) << c.attributes;
      // Not so soon after the first click that the text services count a
      // double click, which selects a word.
      window->Pump(::GetDoubleClickTime() + 100);
      window->Click(150, 50);
    }
    window->Type(L"c");
    EXPECT_EQ(edit->GetText(), c.text) << c.attributes;
    EXPECT_EQ(Returns(), c.returns) << c.attributes;
    EXPECT_EQ(edit->SendTextMessage(EM_GETLINECOUNT), std::string(c.text).find('\r') == std::string::npos ? 1 : 2)
        << c.attributes;
  }
}

TEST_F(RichEditTest, CtrlEnterSendsReturnOnlyWhenNotWanted) {
  Open("wantctrlreturn=\"false\"");
  window->Type(L"x");
  window->Key(VK_RETURN, true);
  EXPECT_EQ(Returns(), 1);
  EXPECT_EQ(edit->GetText(), "x");
  window->Key(VK_RETURN);
  EXPECT_EQ(Returns(), 1);
  EXPECT_EQ(edit->GetText(), "x\r");
}

TEST_F(RichEditTest, ReadOnlyAndHiddenTakeNoInput) {
  Open("readonly=\"true\" text=\"固定\"");
  window->Type(L"zz");
  EXPECT_EQ(edit->GetText(), "固定");
  edit->SetVisible(false);
  window->Pump(20);
  window->Type(L"q");
  EXPECT_EQ(edit->GetText(), "固定");
}

TEST_F(RichEditTest, FocusMovesOutOnAClickElsewhere) {
  Open("");
  window->Click(60, 115);
  EXPECT_FALSE(edit->IsFocused());
  window->Type(L"k");
  EXPECT_EQ(edit->GetText(), "");
}

}  // namespace
}  // namespace SkinUI
