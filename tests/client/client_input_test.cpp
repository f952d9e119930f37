// The clipboard and the context menu of the real client, used with real
// input: copy from the page reaches the system clipboard and the system's
// text is pasted into the page's field, by keys and through the menu that a
// right click opens; a page that refuses the menu gets none, and a page can
// neither forge a copy or a menu nor read the system clipboard.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "client_run.h"
#include "common/text.h"
#include "e2e_support.h"
#include "tests/support/loopback_server.h"
#include "real_input.h"

namespace korvac_test {
namespace {

using namespace std::chrono_literals;
using korvac::Utf8ToWide;

// Where the test page puts its parts (tests/client/pages/input.html).
constexpr POINT kText = {60, 35};
constexpr POINT kField = {100, 94};
constexpr POINT kNoMenu = {100, 150};

class ClientInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.SetPage("/", PageFile("input.html"));
    server_.SetPage("/agent.js", PageFile("agent.js"), "text/javascript");
    ASSERT_TRUE(run_.Start(L"ignore-update " + HostRule(server_.port())));
    ASSERT_TRUE(server_.WaitForReportStartingWith("input-ready", 60s));
    const std::vector<HWND> windows = run_.WaitForWindows(1, 10s);
    ASSERT_EQ(windows.size(), 1u);
    browser_ = windows[0];
    BringToFront(browser_);
    // A first click makes the page the focused document; the test goes on
    // once the page has seen it, so it cannot take the focus away later.
    ClickWith(VK_LBUTTON, browser_, 700, 500);
    ASSERT_TRUE(PageShows("presses > 0", "true"));
  }

  std::string Eval(const std::string& script) {
    return server_.Eval(script, 30s).value_or("timeout");
  }

  // Waits until the clipboard holds the text.
  bool ClipboardBecomes(const std::wstring& text) {
    for (int i = 0; i < 50; ++i) {
      if (ReadClipboardText() == text) return true;
      std::this_thread::sleep_for(100ms);
    }
    return false;
  }

  // Waits until the script's value is the expected one.
  bool PageShows(const std::string& script, const std::string& expected) {
    for (int i = 0; i < 50; ++i) {
      if (Eval(script) == "ok:" + expected) return true;
      std::this_thread::sleep_for(100ms);
    }
    return false;
  }

  HWND WaitForMenu(std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    do {
      std::vector<HWND> menus = VisibleWindowsOf(run_.process_id(), L"#32768");
      if (!menus.empty()) return menus[0];
      std::this_thread::sleep_for(100ms);
    } while (std::chrono::steady_clock::now() < end);
    return nullptr;
  }

  // Picks the menu's item by the keyboard, as a user does: Down from no
  // highlighted item reaches the first one.
  void Choose(int position) {
    for (int i = 0; i < position; ++i) PressKey(VK_DOWN);
    PressKey(VK_RETURN);
  }

  LoopbackServer server_;
  ClientRun run_{L"input"};
  HWND browser_ = nullptr;
};

TEST_F(ClientInputTest, CopyReachesTheSystemClipboard) {
  struct Case {
    const char* what;
    const char* prepare;  // page script before Ctrl+C
    std::vector<WORD> keys;  // the chord, last key pressed while the others are held
    std::wstring expected;   // the clipboard afterwards
  };
  const std::wstring untouched = L"放在这里的 marker";
  const Case cases[] = {
      {"selected text", "selectText()", {VK_CONTROL, 'C'}, L"复制这段文字 copy me"},
      {"selected text, Ctrl+Insert", "selectText()", {VK_CONTROL, VK_INSERT},
       L"复制这段文字 copy me"},
      {"part of a field", "focusField('abc 中文 def'); field.setSelectionRange(4, 6); 'x'",
       {VK_CONTROL, 'C'}, L"中文"},
      {"cut from a field", "focusField('剪掉我')", {VK_CONTROL, 'X'}, L"剪掉我"},
      {"what the page's copy handler sets",
       "document.oncopy = function (e) { e.clipboardData.setData('text/plain', '来自页面\\r\\n二'); "
       "e.preventDefault(); }; selectText()",
       {VK_CONTROL, 'C'}, L"来自页面\r\n二"},
      // The engine copies nothing from a password field; nor do we.
      {"a password field", "document.oncopy = null; password.focus(); password.select(); 'x'",
       {VK_CONTROL, 'C'}, untouched},
      // A page cancelling the copy without data puts nothing there.
      {"a cancelled copy", "document.oncopy = function (e) { e.preventDefault(); }; selectText()",
       {VK_CONTROL, 'C'}, untouched},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(WriteClipboardText(untouched));
    ASSERT_NE(Eval(c.prepare).rfind("ok:", 0), std::string::npos);
    std::vector<WORD> held(c.keys.begin(), c.keys.end() - 1);
    PressKey(c.keys.back(), held);
    if (c.expected == untouched) {
      std::this_thread::sleep_for(1500ms);
      EXPECT_EQ(ReadClipboardText(), untouched);
    } else {
      EXPECT_TRUE(ClipboardBecomes(c.expected)) << korvac::WideToUtf8(ReadClipboardText().value_or(L"(none)"));
    }
  }
  EXPECT_EQ(Eval("document.oncopy = null; field.value"), "ok:");  // the cut took the text out

  // A page's own copy event, with data of its choosing, does not reach the
  // system clipboard; nor can it call the runtime's page script.
  ASSERT_TRUE(WriteClipboardText(untouched));
  EXPECT_EQ(Eval("var d = new DataTransfer(); d.setData('text/plain', 'forged');"
                 "document.dispatchEvent(new ClipboardEvent('copy', {clipboardData: d, "
                 "bubbles: true})); typeof korvacPageInput + ',' + typeof korvacPaste"),
            "ok:undefined,undefined");
  std::this_thread::sleep_for(1500ms);
  EXPECT_EQ(ReadClipboardText(), untouched);
}

TEST_F(ClientInputTest, SystemTextIsPastedIntoTheFocusedField) {
  const std::wstring text = L"粘贴的文字 paste ✓";
  ASSERT_TRUE(WriteClipboardText(text));
  struct Case {
    const char* what;
    std::vector<WORD> keys;
    const char* prepare;
    std::string value;  // the field afterwards, as the page reports it
  };
  const Case cases[] = {
      {"Ctrl+V", {VK_CONTROL, 'V'}, "pastes = []; focusField('')", "粘贴的文字 paste ✓"},
      {"Shift+Insert", {VK_SHIFT, VK_INSERT}, "pastes = []; focusField('前')",
       "粘贴的文字 paste ✓"},
      // The page's paste event still fires, and a page that cancels it gets
      // no text inserted.
      {"a cancelled paste", {VK_CONTROL, 'V'},
       "pastes = []; field.onpaste = function (e) { e.preventDefault(); }; focusField('留着')",
       "留着"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(Eval(c.prepare), "ok:field");
    std::vector<WORD> held(c.keys.begin(), c.keys.end() - 1);
    PressKey(c.keys.back(), held);
    EXPECT_TRUE(PageShows("pastes.join('|')", "粘贴的文字 paste ✓"));
    EXPECT_TRUE(PageShows("field.value", c.value)) << Eval("field.value");
  }

  // Without the user's paste, the page reads nothing of the system
  // clipboard (the front end is no secure context, so it has no asynchronous
  // clipboard; the paste command of its own is refused).
  EXPECT_EQ(Eval("focusField(''); document.execCommand('paste') + '|' + field.value + '|' + "
                 "typeof navigator.clipboard"),
            "ok:false||undefined");
}

TEST_F(ClientInputTest, TheContextMenuCopiesAndPastes) {
  const std::wstring shots = BinFolder() + L"client-e2e\\";
  // On selected text: cut and paste greyed, copy puts the text on the
  // system clipboard.
  ASSERT_TRUE(WriteClipboardText(L"before"));
  ASSERT_EQ(Eval("selectText()"), "ok:复制这段文字 copy me");
  ClickWith(VK_RBUTTON, browser_, kText.x, kText.y);
  HWND menu = WaitForMenu(10s);
  ASSERT_NE(menu, nullptr);
  std::this_thread::sleep_for(300ms);
  SavePicture(browser_, shots + L"menu-text-window.bmp");
  SavePicture(menu, shots + L"menu-text.bmp");
  Choose(2);  // 剪切, 复制
  EXPECT_TRUE(ClipboardBecomes(L"复制这段文字 copy me"));
  EXPECT_EQ(WaitForMenu(0ms), nullptr);

  // In a field: undo, redo, then cut, copy, paste; paste puts the system's
  // text in, through the page's paste event.
  ASSERT_TRUE(WriteClipboardText(L"菜单粘贴"));
  ASSERT_EQ(Eval("pastes = []; field.onpaste = null; focusField('')"), "ok:field");
  ClickWith(VK_RBUTTON, browser_, kField.x, kField.y);
  menu = WaitForMenu(10s);
  ASSERT_NE(menu, nullptr);
  std::this_thread::sleep_for(300ms);
  SavePicture(menu, shots + L"menu-field.bmp");
  Choose(5);  // 撤销, 重做, 剪切, 复制, 粘贴
  EXPECT_TRUE(PageShows("field.value", "菜单粘贴")) << Eval("field.value");
  EXPECT_EQ(Eval("pastes.join('|')"), "ok:菜单粘贴");

  // Select all, then cut, from the menu.
  ClickWith(VK_RBUTTON, browser_, kField.x, kField.y);
  ASSERT_NE(WaitForMenu(10s), nullptr);
  Choose(6);  // ... 全选 (past the separator)
  EXPECT_TRUE(PageShows("field.selectionStart + '-' + field.selectionEnd", "0-4"));
  ASSERT_TRUE(WriteClipboardText(L"other"));
  ClickWith(VK_RBUTTON, browser_, kField.x, kField.y);
  ASSERT_NE(WaitForMenu(10s), nullptr);
  Choose(3);  // 剪切
  EXPECT_TRUE(ClipboardBecomes(L"菜单粘贴"));
  EXPECT_TRUE(PageShows("field.value", ""));

  // From the keyboard: the menu key and Shift+F10 open it over the window
  // for the focused field; Escape closes it.
  RECT client{};
  GetClientRect(browser_, &client);
  MapWindowPoints(browser_, nullptr, reinterpret_cast<POINT*>(&client), 2);
  const std::vector<std::vector<WORD>> chords = {{VK_APPS}, {VK_SHIFT, VK_F10}};
  for (const std::vector<WORD>& keys : chords) {
    SCOPED_TRACE(keys.size() == 1 ? "menu key" : "Shift+F10");
    ASSERT_EQ(Eval("focusField('键盘')"), "ok:field");
    PressKey(keys.back(), std::vector<WORD>(keys.begin(), keys.end() - 1));
    menu = WaitForMenu(10s);
    ASSERT_NE(menu, nullptr);
    RECT r{};
    GetWindowRect(menu, &r);
    EXPECT_TRUE(PtInRect(&client, POINT{r.left, r.top}));
    PressKey(VK_ESCAPE);
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(WaitForMenu(0ms), nullptr);
  }
}

TEST_F(ClientInputTest, APageThatRefusesTheMenuGetsNone) {
  ClickWith(VK_RBUTTON, browser_, kNoMenu.x, kNoMenu.y);
  EXPECT_EQ(WaitForMenu(3s), nullptr);
  // Nor does a menu event of the page's own making open one, even just
  // after the user's right click.
  ClickWith(VK_RBUTTON, browser_, kNoMenu.x, kNoMenu.y);
  EXPECT_EQ(Eval("text.dispatchEvent(new MouseEvent('contextmenu', {bubbles: true, "
                 "cancelable: true, clientX: 60, clientY: 35})); 'sent'"),
            "ok:sent");
  EXPECT_EQ(WaitForMenu(3s), nullptr);
  // The page goes on taking the user's menu elsewhere.
  ClickWith(VK_RBUTTON, browser_, kText.x, kText.y);
  EXPECT_NE(WaitForMenu(10s), nullptr);
  PressKey(VK_ESCAPE);
}

}  // namespace
}  // namespace korvac_test
