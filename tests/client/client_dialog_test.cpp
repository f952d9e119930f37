// A page's JavaScript dialogs in the real client: each kind shown as a dialog
// window owned by the browser window, answered through that window as a user
// does, the page going on with the answer; a page that asks again and again
// can be silenced; a dialog of a closing browser does not hold the close.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "client_run.h"
#include "common/text.h"
#include "e2e_support.h"
#include "tests/support/loopback_server.h"
#include "tests/support/screen_pictures.h"

namespace korvac_test {
namespace {

using namespace std::chrono_literals;

// Asked of the control itself: a field of another process keeps its text
// where GetWindowText does not look.
std::wstring TextOf(HWND window) {
  wchar_t text[512] = {};
  DWORD_PTR got = 0;
  SendMessageTimeoutW(window, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text), SMTO_BLOCK, 5000,
                      &got);
  return text;
}

bool IsPushButton(HWND button) {
  const LONG type = GetWindowLongW(button, GWL_STYLE) & BS_TYPEMASK;
  return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

// The dialog as it is on the screen, kept beside the test's client for a
// person to look at.
void SavePicture(HWND window, const std::wstring& path) {
  RECT r{};
  GetWindowRect(window, &r);
  korvac::test::SaveBmp(path, r.right - r.left, r.bottom - r.top,
                        korvac::test::CapturePixels(nullptr, r));
}

// The visible children of the dialog, by class (of buttons, the push
// buttons): their texts in order.
std::vector<std::wstring> ChildTexts(HWND dialog, const wchar_t* class_name) {
  std::vector<std::wstring> texts;
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    wchar_t cls[64] = {};
    GetClassNameW(child, cls, 64);
    if (_wcsicmp(cls, class_name) == 0 && IsWindowVisible(child) &&
        (_wcsicmp(cls, L"Button") != 0 || IsPushButton(child)))
      texts.push_back(TextOf(child));
  }
  return texts;
}

HWND ChildWithText(HWND dialog, const std::wstring& text) {
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (TextOf(child) == text) return child;
  return nullptr;
}

// A click in the middle of a control, as the mouse makes it.
void Click(HWND control) {
  RECT r{};
  GetClientRect(control, &r);
  ClickAt(control, r.right / 2, r.bottom / 2);
}

class ClientDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.SetPage("/", PageFile("bridge.html"));
    server_.SetPage("/frame.html", PageFile("frame.html"));
    server_.SetPage("/second.html", PageFile("second.html"));
    server_.SetPage("/agent.js", PageFile("agent.js"), "text/javascript");
    ASSERT_TRUE(run_.Start(L"ignore-update " + HostRule(server_.port())));
    ASSERT_TRUE(server_.WaitForReportStartingWith("main|", 60s));
    const std::vector<HWND> windows = run_.WaitForWindows(1, 10s);
    ASSERT_EQ(windows.size(), 1u);
    browser_ = windows[0];
  }

  std::string Eval(const std::string& script) {
    return server_.Eval(script, 30s).value_or("timeout");
  }

  // The page asks from a task of its own (the test's evaluation returns at
  // once) and reports the answer.
  void Ask(const std::string& question, const std::string& tag) {
    ASSERT_EQ(Eval("setTimeout(function () { var a = " + question + "; report('" + tag +
                   "|' + JSON.stringify(a)); }, 0); 'asked'"),
              "ok:asked");
  }

  HWND WaitForDialog() {
    for (int i = 0; i < 300; ++i) {
      std::vector<HWND> dialogs = VisibleWindowsOf(run_.process_id(), L"#32770");
      if (!dialogs.empty()) return dialogs[0];
      std::this_thread::sleep_for(100ms);
    }
    return nullptr;
  }

  bool WaitForNoDialog() {
    for (int i = 0; i < 100; ++i) {
      if (VisibleWindowsOf(run_.process_id(), L"#32770").empty()) return true;
      std::this_thread::sleep_for(100ms);
    }
    return false;
  }

  LoopbackServer server_;
  ClientRun run_{L"dialogs"};
  HWND browser_ = nullptr;
};

TEST_F(ClientDialogTest, EachKindIsAnsweredThroughItsWindow) {
  struct Case {
    const char* question;
    std::wstring message;
    std::vector<std::wstring> buttons;  // left to right
    std::wstring typed;                 // into a prompt's field, replacing its text
    std::wstring press;
    const char* answer;  // as the page reports it
  };
  const Case cases[] = {
      {"alert('你好，世界')", L"你好，世界", {L"确定"}, L"", L"确定", "undefined"},
      {"confirm('继续吗？')", L"继续吗？", {L"确定", L"取消"}, L"", L"确定", "true"},
      {"confirm('继续吗？')", L"继续吗？", {L"确定", L"取消"}, L"", L"取消", "false"},
      {"prompt('名字', '默认')", L"名字", {L"确定", L"取消"}, L"", L"确定", "\"默认\""},
      {"prompt('名字', '默认')", L"名字", {L"确定", L"取消"}, L"张三 a&b", L"确定", "\"张三 a&b\""},
      {"prompt('名字', '默认')", L"名字", {L"确定", L"取消"}, L"丢掉", L"取消", "null"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.question);
    const std::string tag = "answer" + std::to_string(n++);
    Ask(c.question, tag);
    HWND dialog = WaitForDialog();
    ASSERT_NE(dialog, nullptr);
    // Owned by the browser window, which takes no input meanwhile.
    EXPECT_EQ(GetWindow(dialog, GW_OWNER), browser_);
    EXPECT_FALSE(IsWindowEnabled(browser_));
    EXPECT_EQ(TextOf(dialog), L"korvaria.halvorn.cn 显示");
    EXPECT_EQ(ChildTexts(dialog, L"Static"), std::vector<std::wstring>{c.message});
    std::vector<std::wstring> buttons = ChildTexts(dialog, L"Button");
    // Laid out right to left; the test reads them by position.
    std::vector<std::pair<LONG, std::wstring>> placed;
    for (const std::wstring& b : buttons) {
      RECT r{};
      GetWindowRect(ChildWithText(dialog, b), &r);
      placed.push_back({r.left, b});
    }
    std::sort(placed.begin(), placed.end());
    buttons.clear();
    for (auto& p : placed) buttons.push_back(p.second);
    EXPECT_EQ(buttons, c.buttons);
    std::vector<std::wstring> fields = ChildTexts(dialog, L"Edit");
    const bool prompt = std::string(c.question).rfind("prompt", 0) == 0;
    // The keyboard starts in a prompt's field, else on the default button
    // (from the second dialog on, a check box comes first).
    GUITHREADINFO focus{};
    focus.cbSize = sizeof(focus);
    ASSERT_TRUE(GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &focus));
    EXPECT_EQ(focus.hwndFocus,
              prompt ? FindWindowExW(dialog, nullptr, L"Edit", nullptr) : GetDlgItem(dialog, IDOK));
    if (prompt) {
      EXPECT_EQ(fields, std::vector<std::wstring>{L"默认"});
      if (!c.typed.empty()) {
        // The field's text is selected: typing replaces it.
        HWND edit = FindWindowExW(dialog, nullptr, L"Edit", nullptr);
        for (wchar_t ch : c.typed) PostMessageW(edit, WM_CHAR, ch, 1);
      }
    } else {
      EXPECT_TRUE(fields.empty());
    }
    std::this_thread::sleep_for(300ms);
    SavePicture(dialog, BinFolder() + L"client-e2e\\dialog-" + korvac::Utf8ToWide(tag) + L".bmp");
    HWND button = ChildWithText(dialog, c.press);
    ASSERT_NE(button, nullptr);
    Click(button);
    EXPECT_TRUE(server_.WaitForReportStartingWith(tag + "|" + c.answer, 30s))
        << server_.Reports().back();
    EXPECT_TRUE(WaitForNoDialog());
    EXPECT_TRUE(IsWindowEnabled(browser_));
  }
  // The page is not frozen: it runs the test's scripts as before.
  EXPECT_EQ(Eval("6 * 7"), "ok:42");
}

TEST_F(ClientDialogTest, TheLeavePageQuestionKeepsOrLeavesThePage) {
  ASSERT_EQ(Eval("window.onbeforeunload = function (e) { e.preventDefault(); "
                 "e.returnValue = 'x'; return 'x'; }; 'set'"),
            "ok:set");
  // The question is only asked of a page the user has touched.
  ClickAt(browser_, 300, 300);
  std::this_thread::sleep_for(500ms);
  for (const wchar_t* press : {L"取消", L"离开"}) {
    ASSERT_EQ(Eval("setTimeout(function () { location.href = '/second.html'; }, 0); 'going'"),
              "ok:going");
    HWND dialog = WaitForDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(TextOf(dialog), L"要离开此网站吗？");
    EXPECT_EQ(ChildTexts(dialog, L"Static"),
              std::vector<std::wstring>{L"系统可能不会保存您所做的更改。"});
    HWND button = ChildWithText(dialog, press);
    ASSERT_NE(button, nullptr);
    Click(button);
    EXPECT_TRUE(WaitForNoDialog());
    if (std::wstring(press) == L"取消") {
      EXPECT_EQ(Eval("location.pathname"), "ok:/");
    } else {
      EXPECT_TRUE(server_.WaitForReportStartingWith("second|/second.html", 30s));
      EXPECT_EQ(Eval("location.pathname"), "ok:/second.html");
    }
  }
}

TEST_F(ClientDialogTest, APageAskingAgainAndAgainCanBeSilenced) {
  // The first dialog offers no way out of more; the second does.
  Ask("alert('一')", "first");
  HWND dialog = WaitForDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(ChildWithText(dialog, L"禁止此网页再显示对话框"), nullptr);
  Click(ChildWithText(dialog, L"确定"));
  ASSERT_TRUE(server_.WaitForReportStartingWith("first|", 30s));
  ASSERT_TRUE(WaitForNoDialog());

  ASSERT_EQ(Eval("setTimeout(function () { for (var i = 0; i < 1000; ++i) alert(i); "
                 "report('endless|' + confirm('?') + '|' + prompt('?', 'x')); }, 0); 'asked'"),
            "ok:asked");
  dialog = WaitForDialog();
  ASSERT_NE(dialog, nullptr);
  HWND no_more = ChildWithText(dialog, L"禁止此网页再显示对话框");
  ASSERT_NE(no_more, nullptr);
  Click(no_more);
  Click(ChildWithText(dialog, L"确定"));
  // The rest are answered without a window: the questions refused.
  EXPECT_TRUE(server_.WaitForReportStartingWith("endless|false|null", 60s));
  EXPECT_TRUE(VisibleWindowsOf(run_.process_id(), L"#32770").empty());
  EXPECT_EQ(Eval("6 * 7"), "ok:42");
}

TEST_F(ClientDialogTest, ADialogOfAClosingBrowserDoesNotHoldTheClose) {
  Ask("confirm('关闭时还在问')", "closing");
  ASSERT_NE(WaitForDialog(), nullptr);
  PostMessageW(browser_, WM_CLOSE, 0, 0);
  EXPECT_EQ(run_.WaitForExit(60s), std::optional<DWORD>(0));
}

TEST_F(ClientDialogTest, TheEnginesOwnTextsAreInTheClientsLanguage) {
  // The client's locale is zh-CN: the engine's validation message, which
  // comes from its language package, is Chinese.
  EXPECT_EQ(Eval("var i = document.createElement('input'); i.required = true; i.validationMessage"),
            "ok:请填写此字段。");
}

}  // namespace
}  // namespace korvac_test
