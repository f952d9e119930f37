// Drop-down <select> lists and file inputs in the real client, driven with
// the display's own mouse and keyboard: the list window seen on the screen,
// options chosen with the mouse and the keys, the page hearing of a change
// exactly as from a browser's own list; files chosen in the system's open
// dialog arriving in the page with their bytes; hostile pages.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "client_run.h"
#include "common/text.h"
#include "e2e_support.h"
#include "tests/support/loopback_server.h"
#include "tests/support/screen_pictures.h"
#include "tests/support/x_input.h"

namespace korvac_test {
namespace {

using namespace std::chrono_literals;
namespace x = korvac::test;

// Where the test page puts its elements, in the window's client area.
struct Box {
  int left, top, width, height;
  int cx() const { return left + width / 2; }
  int cy() const { return top + height / 2; }
};
constexpr Box kFruit{40, 40, 180, 26}, kLong{40, 100, 180, 26}, kOne{40, 160, 300, 26},
    kMany{40, 200, 300, 26}, kFolder{40, 240, 300, 26}, kFiltered{40, 280, 300, 26},
    kInner{400 + 30, 160 + 20, 150, 26},  // in the frame at (400, 160)
    kPickFruit{40, 340, 160, 26}, kPickFile{240, 340, 160, 26};  // buttons calling showPicker()

// The screen's pixels in a rectangle, as a user sees them.
class ScreenPicture {
 public:
  explicit ScreenPicture(const RECT& r) : rect_(r), pixels_(x::CapturePixels(nullptr, r)) {}
  // 0x00RRGGBB at a screen point.
  DWORD At(int x, int y) const {
    return pixels_[static_cast<size_t>(y - rect_.top) * width() + (x - rect_.left)];
  }
  int width() const { return rect_.right - rect_.left; }
  // How many pixels of a colour a band of rows (screen y) holds.
  int Count(DWORD rgb, int top, int bottom) const {
    int n = 0;
    for (int y = std::max<int>(top, rect_.top); y < std::min<int>(bottom, rect_.bottom); ++y)
      for (int x = rect_.left; x < rect_.right; ++x) n += At(x, y) == rgb;
    return n;
  }
  // Saved as a BMP beside the test's client, for a person to look at.
  void Save(const std::wstring& path) const {
    x::SaveBmp(path, width(), rect_.bottom - rect_.top, pixels_);
  }

 private:
  RECT rect_;
  std::vector<uint32_t> pixels_;
};

// The window rectangle of a select's list, which must lie just below the
// select (a box of the browser window's client area).
RECT ExpectListBelow(HWND list, HWND browser, const Box& select) {
  POINT corner{select.left, select.top + select.height};
  ClientToScreen(browser, &corner);
  RECT r{};
  GetWindowRect(list, &r);
  EXPECT_NEAR(r.left, corner.x, 1);
  EXPECT_NEAR(r.top, corner.y, 1);
  return r;
}

DWORD SysRgb(int index) {
  const COLORREF c = GetSysColor(index);
  return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

class ClientPickersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.SetPage("/", PageFile("pickers.html"));
    server_.SetPage("/agent.js", PageFile("agent.js"), "text/javascript");
    ASSERT_TRUE(run_.Start(L"ignore-update " + HostRule(server_.port())));
    ASSERT_TRUE(server_.WaitForReportStartingWith("pickers|ready", 60s));
    const std::vector<HWND> windows = run_.WaitForWindows(1, 10s);
    ASSERT_EQ(windows.size(), 1u);
    browser_ = windows[0];
    // The page's first picture is on the screen before the user clicks.
    std::this_thread::sleep_for(1s);
  }

  std::string Eval(const std::string& script) {
    return server_.Eval(script, 30s).value_or("timeout");
  }
  std::string State(const char* id) { return Eval(std::string("selectState('") + id + "')"); }

  HWND WaitForWindow(const wchar_t* class_name, std::chrono::milliseconds timeout = 15s) {
    for (auto end = std::chrono::steady_clock::now() + timeout;
         std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(100ms)) {
      std::vector<HWND> found = VisibleWindowsOf(run_.process_id(), class_name);
      if (!found.empty()) return found[0];
    }
    return nullptr;
  }
  bool WaitForNoWindow(const wchar_t* class_name) {
    for (int i = 0; i < 100; ++i) {
      if (VisibleWindowsOf(run_.process_id(), class_name).empty()) return true;
      std::this_thread::sleep_for(100ms);
    }
    return false;
  }
  HWND OpenList(const Box& box, std::chrono::milliseconds timeout = 15s) {
    EXPECT_TRUE(x::ClickAt(browser_, box.cx(), box.cy()));
    return WaitForWindow(L"KorvacSelectList", timeout);
  }
  // The middle of row n of an open list, in the list's client area.
  static POINT RowPoint(HWND list, int rows_shown, int n) {
    RECT client{};
    GetClientRect(list, &client);
    const int row = client.bottom / rows_shown;
    return {client.right / 3, row * n + row / 2};
  }

  LoopbackServer server_;
  ClientRun run_{L"pickers"};
  HWND browser_ = nullptr;
};

// The fruit list: 苹果 | 柑橘 (group) | 橙子 (selected) | 柠檬 (disabled) | 柚子 | 香蕉 | 樱桃.
constexpr int kFruitRows = 7;

TEST_F(ClientPickersTest, AClickOpensTheListBelowTheSelectAndTheMouseChooses) {
  ASSERT_EQ(State("fruit"), "ok:orange|input=0|change=0|focused=false");
  HWND list = OpenList(kFruit);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(GetWindow(list, GW_OWNER), browser_);
  // Just below the select, as wide as it at least, every row shown.
  RECT r = ExpectListBelow(list, browser_, kFruit);
  EXPECT_GE(r.right - r.left, kFruit.width);
  EXPECT_FALSE(GetWindowLongW(list, GWL_STYLE) & WS_VSCROLL);
  // The click focused the select, and the browser window keeps the focus.
  EXPECT_EQ(State("fruit"), "ok:orange|input=0|change=0|focused=true");

  // On the screen: the current option (橙子, the third row) highlighted,
  // nothing else.
  std::this_thread::sleep_for(300ms);
  RECT client{};
  GetClientRect(list, &client);
  POINT origin{0, 0};
  ClientToScreen(list, &origin);
  const int row = client.bottom / kFruitRows;
  const DWORD highlight = SysRgb(COLOR_HIGHLIGHT);
  {
    RECT shot = r;
    shot.top -= 60;
    shot.right += 40;
    ScreenPicture picture(shot);
    picture.Save(BinFolder() + L"client-e2e\\select-open.bmp");
    EXPECT_GT(picture.Count(highlight, origin.y + 2 * row + 2, origin.y + 3 * row - 2),
              row * (client.right / 2));
    EXPECT_EQ(picture.Count(highlight, origin.y, origin.y + 2 * row - 1), 0);
    EXPECT_EQ(picture.Count(highlight, origin.y + 3 * row + 1, origin.y + kFruitRows * row), 0);
  }
  // The mouse over 香蕉 moves the highlight there.
  POINT banana = RowPoint(list, kFruitRows, 5);
  ASSERT_TRUE(x::Xdotool("mousemove " + std::to_string(origin.x + banana.x) + " " +
                         std::to_string(origin.y + banana.y)));
  std::this_thread::sleep_for(300ms);
  {
    ScreenPicture picture(r);
    EXPECT_GT(picture.Count(highlight, origin.y + 5 * row + 2, origin.y + 6 * row - 2),
              row * (client.right / 2));
    EXPECT_EQ(picture.Count(highlight, origin.y + 2 * row, origin.y + 3 * row), 0);
    picture.Save(BinFolder() + L"client-e2e\\select-hover.bmp");
  }
  // Clicks on the group's label and on the disabled option choose nothing.
  for (int n : {1, 3}) {
    POINT p = RowPoint(list, kFruitRows, n);
    ASSERT_TRUE(x::ClickAt(list, p.x, p.y));
    EXPECT_TRUE(IsWindowVisible(list)) << "row " << n;
  }
  ASSERT_TRUE(x::ClickAt(list, banana.x, banana.y));
  EXPECT_TRUE(WaitForNoWindow(L"KorvacSelectList"));
  EXPECT_TRUE(server_.WaitForReportStartingWith("change|fruit|banana|1", 30s));
  EXPECT_EQ(State("fruit"), "ok:banana|input=1|change=1|focused=true");

  // The same option chosen again: no event.
  list = OpenList(kFruit);
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(x::ClickAt(list, banana.x, banana.y));
  EXPECT_TRUE(WaitForNoWindow(L"KorvacSelectList"));
  EXPECT_EQ(State("fruit"), "ok:banana|input=1|change=1|focused=true");

  // A select in a frame: its list below it in the window, its page told.
  list = OpenList(kInner);
  ASSERT_NE(list, nullptr);
  ExpectListBelow(list, browser_, kInner);
  POINT second = RowPoint(list, 2, 1);
  ASSERT_TRUE(x::ClickAt(list, second.x, second.y));
  EXPECT_TRUE(WaitForNoWindow(L"KorvacSelectList"));
  EXPECT_TRUE(server_.WaitForReportStartingWith("change|inner|乙", 30s));
}

TEST_F(ClientPickersTest, TheKeyboardMovesOverTheListAndChooses) {
  struct Case {
    const char* keys;   // pressed with the list open
    const char* state;  // the select's afterwards
  };
  const Case cases[] = {
      // From 橙子 down past the disabled 柠檬 to 柚子.
      {"Down Return", "pomelo|input=1|change=1"},
      {"Home Return", "apple|input=2|change=2"},
      {"End Return", "cherry|input=3|change=3"},
      // Escape and Up at the top change nothing.
      {"Home Escape", "cherry|input=3|change=3"},
      {"Up Tab", "banana|input=4|change=4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    ASSERT_NE(OpenList(kFruit), nullptr);
    ASSERT_TRUE(x::PressKeys(c.keys));
    EXPECT_TRUE(WaitForNoWindow(L"KorvacSelectList"));
    EXPECT_EQ(State("fruit"), std::string("ok:") + c.state + "|focused=true");
  }
  // Space and F4 on the focused select open its list too.
  for (const char* key : {"space", "F4"}) {
    ASSERT_TRUE(x::PressKeys(key));
    EXPECT_NE(WaitForWindow(L"KorvacSelectList"), nullptr) << key;
    ASSERT_TRUE(x::PressKeys("Escape"));
    EXPECT_TRUE(WaitForNoWindow(L"KorvacSelectList"));
  }
}

TEST_F(ClientPickersTest, ALongListScrollsAndTypingJumps) {
  HWND list = OpenList(kLong);
  ASSERT_NE(list, nullptr);
  // Twenty rows shown of two hundred, with a scroll bar.
  EXPECT_TRUE(GetWindowLongW(list, GWL_STYLE) & WS_VSCROLL);
  RECT client{};
  GetClientRect(list, &client);
  const int row = client.bottom / 20;
  EXPECT_GE(row, 12);
  EXPECT_EQ(client.bottom % 20, 0);
  // The options are "a 0", "b 1", ... "z 25", "a 26", ...: typing c twice
  // goes to the second option starting with c; PageDown moves a page down.
  ASSERT_TRUE(x::PressKeys("c c Next Return"));
  EXPECT_TRUE(WaitForNoWindow(L"KorvacSelectList"));
  EXPECT_EQ(State("long"), "ok:v47|input=1|change=1|focused=true");

  // The wheel over the list scrolls it; the first row shown is then chosen.
  list = OpenList(kLong);
  ASSERT_NE(list, nullptr);
  RECT r{};
  GetWindowRect(list, &r);
  POINT top = RowPoint(list, 20, 0);
  ASSERT_TRUE(x::ClickAt(list, top.x, top.y, 5));
  ASSERT_TRUE(x::ClickAt(list, top.x, top.y, 5));
  std::this_thread::sleep_for(300ms);
  ScreenPicture(r).Save(BinFolder() + L"client-e2e\\select-long.bmp");
  ASSERT_TRUE(x::ClickAt(list, top.x, top.y));
  EXPECT_TRUE(WaitForNoWindow(L"KorvacSelectList"));
  // v47 was at the top; two wheel turns of three rows each.
  EXPECT_EQ(State("long"), "ok:v53|input=2|change=2|focused=true");
}

TEST_F(ClientPickersTest, ListsCloseWithoutAChangeWhenTheUserOrPageMovesOn) {
  struct Case {
    const char* name;
    std::function<void()> act;
  };
  const Case cases[] = {
      {"click elsewhere", [&] { ASSERT_TRUE(x::ClickAt(browser_, 600, 500)); }},
      {"click on the select again", [&] { ASSERT_TRUE(x::ClickAt(browser_, kFruit.cx(), kFruit.cy())); }},
      {"page scrolled", [&] { Eval("window.scrollBy(0, 40); 'scrolled'"); }},
      {"window resized",
       [&] {
         RECT w{};
         GetWindowRect(browser_, &w);
         SetWindowPos(browser_, nullptr, 0, 0, w.right - w.left - 20, w.bottom - w.top,
                      SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
       }},
      {"select removed", [&] { Eval("document.getElementById('fruit').remove(); 'gone'"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Eval("window.scrollTo(0, 0); 'top'");
    ASSERT_NE(OpenList(kFruit), nullptr);
    c.act();
    EXPECT_TRUE(WaitForNoWindow(L"KorvacSelectList"));
  }
  // Nothing was chosen, nothing was told, and the click that closed the
  // list did not open it again.
  EXPECT_EQ(Eval("document.getElementById('fruit') === null ? 'removed' : 'there'"), "ok:removed");
  const std::vector<std::string> reports = server_.Reports();
  for (const std::string& report : reports) EXPECT_EQ(report.find("|fruit|"), std::string::npos);
}

TEST_F(ClientPickersTest, HostilePagesGetABoundedListAndCannotForgeOne) {
  // A hundred thousand options with long texts, one of them a megabyte.
  ASSERT_EQ(Eval("var s = document.getElementById('long'); s.textContent = '';"
                 "var pad = new Array(200).join('长'); var f = document.createDocumentFragment();"
                 "for (var i = 0; i < 100000; ++i) { var o = document.createElement('option');"
                 "  o.value = 'h' + i; o.textContent = i + pad; f.appendChild(o); }"
                 "f.firstChild.textContent = new Array(1 << 20).join('宽\\u202e\\n');"
                 "s.appendChild(f); s.options.length"),
            "ok:100000");
  HWND list = OpenList(kLong, 60s);
  ASSERT_NE(list, nullptr);
  RECT r{};
  GetWindowRect(list, &r);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  GetMonitorInfoW(MonitorFromWindow(list, MONITOR_DEFAULTTONEAREST), &monitor);
  EXPECT_LE(r.right - r.left, monitor.rcWork.right - monitor.rcWork.left);
  EXPECT_GE(r.left, monitor.rcWork.left);
  EXPECT_LE(r.right, monitor.rcWork.right);
  std::this_thread::sleep_for(500ms);
  ScreenPicture(r).Save(BinFolder() + L"client-e2e\\select-hostile.bmp");
  ASSERT_TRUE(x::PressKeys("End Return"));
  EXPECT_TRUE(WaitForNoWindow(L"KorvacSelectList"));
  EXPECT_EQ(State("long"), "ok:h99999|input=1|change=1|focused=true");

  // A few options with a very long text: the list is as wide as the screen's
  // work area, and no wider.
  ASSERT_EQ(Eval("document.getElementById('fruit').options[0].textContent = "
                 "new Array(100000).join('W'); 'long'"),
            "ok:long");
  list = OpenList(kFruit);
  ASSERT_NE(list, nullptr);
  GetWindowRect(list, &r);
  EXPECT_EQ(r.left, monitor.rcWork.left);
  EXPECT_EQ(r.right, monitor.rcWork.right);
  ASSERT_TRUE(x::PressKeys("Escape"));
  EXPECT_TRUE(WaitForNoWindow(L"KorvacSelectList"));

  // The page sees nothing of the runtime's world, and its own made-up
  // events open no list.
  EXPECT_EQ(Eval("typeof korvacSelectList + '|' + Object.getOwnPropertyNames(window)"
                 ".filter(function (n) { return n.indexOf('__korvacWorld') === 0; }).length"),
            "ok:undefined|0");
  EXPECT_EQ(Eval("var s = document.getElementById('fruit');"
                 "s.dispatchEvent(new MouseEvent('mousedown', {bubbles: true, clientX: 60, clientY: 50}));"
                 "s.dispatchEvent(new KeyboardEvent('keydown', {bubbles: true, key: ' '})); 'forged'"),
            "ok:forged");
  std::this_thread::sleep_for(1s);
  EXPECT_TRUE(VisibleWindowsOf(run_.process_id(), L"KorvacSelectList").empty());
  // A list of several rows stays the page's own.
  EXPECT_TRUE(x::ClickAt(browser_, 360, 50));
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(VisibleWindowsOf(run_.process_id(), L"KorvacSelectList").empty());
  EXPECT_TRUE(server_.WaitForReportStartingWith("change|list|一|1", 10s));
}

// Files of the test, in a folder of the build tree the engine can read.
class ClientFileChooserTest : public ClientPickersTest {
 protected:
  void SetUp() override {
    folder_ = BinFolder() + L"client-e2e\\chooser-files";
    RemoveTree(folder_);
    CreateDirectoryW(folder_.c_str(), nullptr);
    CreateDirectoryW((folder_ + L"\\album").c_str(), nullptr);
    CreateDirectoryW((folder_ + L"\\album\\inner").c_str(), nullptr);
    Write(L"a.txt", "苹果 apple");
    Write(L"b.txt", "香蕉 banana");
    Write(L"album\\one.txt", "first");
    Write(L"album\\inner\\two.txt", "second");
    ClientPickersTest::SetUp();
  }
  void TearDown() override { RemoveTree(folder_); }

  void Write(const std::wstring& name, const std::string& text) {
    korvac::UniqueFileHandle file(CreateFileW((folder_ + L"\\" + name).c_str(), GENERIC_WRITE, 0,
                                              nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD written = 0;
    WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  }

  // The open dialog of a click on the input, owned by the browser window.
  HWND OpenDialog(const Box& input) {
    EXPECT_TRUE(x::ClickAt(browser_, input.cx(), input.cy()));
    HWND dialog = WaitForWindow(L"#32770");
    if (dialog) {
      EXPECT_EQ(GetWindow(dialog, GW_OWNER), browser_);
      std::this_thread::sleep_for(500ms);
    }
    return dialog;
  }
  std::string Folder() const { return korvac::WideToUtf8(folder_); }

  std::wstring folder_;
};

TEST_F(ClientFileChooserTest, ChosenFilesReachThePageWithTheirBytes) {
  struct Case {
    Box input;
    std::string typed;     // into the dialog's name field, then Enter
    const char* reported;  // by the page, which reads the files
  };
  const std::string f = Folder();
  const Case cases[] = {
      {kOne, f + "\\a.txt", "files|one|a.txt=苹果 apple"},
      {kMany, f + "\\b.txt", "files|many|b.txt=香蕉 banana"},
      {kFolder, f + "\\album", "files|folder|album/inner/two.txt=second,album/one.txt=first"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    HWND dialog = OpenDialog(c.input);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(x::TypeText(c.typed));
    ASSERT_TRUE(x::PressKeys("Return"));
    EXPECT_TRUE(WaitForNoWindow(L"#32770"));
    EXPECT_TRUE(server_.WaitForReportStartingWith(c.reported, 30s))
        << (server_.Reports().empty() ? "" : server_.Reports().back());
  }
  // Several files at once: the folder first, then both names.
  HWND dialog = OpenDialog(kMany);
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(x::TypeText(f));
  ASSERT_TRUE(x::PressKeys("Return"));
  std::this_thread::sleep_for(1s);
  ASSERT_TRUE(x::TypeText("\"a.txt\" \"b.txt\""));
  ASSERT_TRUE(x::PressKeys("Return"));
  EXPECT_TRUE(WaitForNoWindow(L"#32770"));
  EXPECT_TRUE(server_.WaitForReportStartingWith("files|many|a.txt=苹果 apple,b.txt=香蕉 banana", 30s))
      << server_.Reports().back();
}

TEST_F(ClientFileChooserTest, ACancelGivesThePageNothingAndTheFilterFollowsAccept) {
  HWND dialog = OpenDialog(kFiltered);
  ASSERT_NE(dialog, nullptr);
  // The file types: the accepted ones under a Chinese name, then every file.
  std::vector<std::wstring> types;
  for (HWND combo = FindWindowExW(dialog, nullptr, L"ComboBox", nullptr); combo;
       combo = FindWindowExW(dialog, combo, L"ComboBox", nullptr)) {
    const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count && i < 8; ++i) {
      wchar_t text[512] = {};
      if (SendMessageW(combo, CB_GETLBTEXTLEN, i, 0) < 500)
        SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
      types.push_back(text);
    }
  }
  bool accepted = false, every = false;
  for (const std::wstring& t : types) {
    accepted |= t.rfind(L"支持的文件 (*.txt;*.png;*.jpg", 0) == 0;
    every |= t == L"所有文件 (*.*)";
  }
  EXPECT_TRUE(accepted && every) << korvac::WideToUtf8(types.empty() ? L"" : types[0]);
  RECT r{};
  GetWindowRect(dialog, &r);
  ScreenPicture(r).Save(BinFolder() + L"client-e2e\\file-dialog.bmp");
  ASSERT_TRUE(x::PressKeys("Escape"));
  EXPECT_TRUE(WaitForNoWindow(L"#32770"));
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(Eval("document.getElementById('filtered').files.length"), "ok:0");
  for (const std::string& report : server_.Reports())
    EXPECT_EQ(report.rfind("files|", 0), std::string::npos) << report;

  // A page's own click without the user gives no dialog either.
  EXPECT_EQ(Eval("document.getElementById('one').click(); 'clicked'"), "ok:clicked");
  std::this_thread::sleep_for(1s);
  EXPECT_TRUE(VisibleWindowsOf(run_.process_id(), L"#32770").empty());
}

TEST_F(ClientFileChooserTest, ShowPickerFromTheUsersClickOpensTheListAndTheDialog) {
  // Without the user's activation the engine refuses, as in a browser; and
  // the page cannot get a list by sending the event that showPicker() sends.
  EXPECT_EQ(Eval("picker('fruit')"), "ok:NotAllowedError");
  EXPECT_EQ(Eval("picker('one')"), "ok:NotAllowedError");
  EXPECT_EQ(Eval("document.getElementById('fruit').dispatchEvent("
                 "new Event('korvac-select-picker', {composed: true})); 'sent'"),
            "ok:sent");
  std::this_thread::sleep_for(1s);
  EXPECT_TRUE(VisibleWindowsOf(run_.process_id(), L"KorvacSelectList").empty());
  EXPECT_TRUE(VisibleWindowsOf(run_.process_id(), L"#32770").empty());

  // A button's click: the select's list, below the select, chosen with the
  // mouse; the engine's own unseen list is closed, the select keeps no focus
  // it did not have.
  ASSERT_TRUE(x::ClickAt(browser_, kPickFruit.cx(), kPickFruit.cy()));
  HWND list = WaitForWindow(L"KorvacSelectList");
  ASSERT_NE(list, nullptr);
  ExpectListBelow(list, browser_, kFruit);
  POINT banana = RowPoint(list, kFruitRows, 5);
  ASSERT_TRUE(x::ClickAt(list, banana.x, banana.y));
  EXPECT_TRUE(WaitForNoWindow(L"KorvacSelectList"));
  EXPECT_TRUE(server_.WaitForReportStartingWith("change|fruit|banana|1", 30s));
  EXPECT_EQ(State("fruit"), "ok:banana|input=1|change=1|focused=false");
  EXPECT_EQ(Eval("document.getElementById('fruit').matches(':open')"), "ok:false");

  // The other button: the system's open dialog, as for a click on the input.
  HWND dialog = OpenDialog(kPickFile);
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(x::TypeText(Folder() + "\\a.txt"));
  ASSERT_TRUE(x::PressKeys("Return"));
  EXPECT_TRUE(WaitForNoWindow(L"#32770"));
  EXPECT_TRUE(server_.WaitForReportStartingWith("files|one|a.txt=苹果 apple", 30s));
  // Refused were only the calls without the user.
  std::vector<std::string> refused;
  for (const std::string& report : server_.Reports())
    if (report.rfind("picker|", 0) == 0) refused.push_back(report);
  EXPECT_EQ(refused, (std::vector<std::string>{"picker|fruit|NotAllowedError",
                                               "picker|one|NotAllowedError"}));
}

TEST_F(ClientFileChooserTest, TheDialogOfAClosingBrowserDoesNotHoldTheClose) {
  ASSERT_NE(OpenDialog(kOne), nullptr);
  PostMessageW(browser_, WM_CLOSE, 0, 0);
  EXPECT_EQ(run_.WaitForExit(60s), std::optional<DWORD>(0));
}

}  // namespace
}  // namespace korvac_test
