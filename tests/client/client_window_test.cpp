// Windows of the client: popups, their hand-off to the default web browser,
// their size and place, and the main window.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <thread>

#include "client_run.h"
#include "e2e_support.h"
#include "tests/support/loopback_server.h"

namespace korvac_test {
namespace {

using namespace std::chrono_literals;

RECT RectOf(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  return rect;
}

class ClientWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.SetPage("/", PageFile("bridge.html"));
    server_.SetPage("/frame.html", PageFile("frame.html"));
    server_.SetPage("/popup.html", PageFile("popup.html"));
    server_.SetPage("/agent.js", PageFile("agent.js"), "text/javascript");
    server_.SetFallback(PageFile("popup.html"));
  }

  std::string Eval(const std::string& script) {
    return server_.Eval(script, 30s).value_or("timeout");
  }

  // Opens a popup from the page, by a click as the user makes it, and
  // returns the one new browser window, or nullptr when none came.
  HWND OpenPopup(ClientRun& run, HWND opener, const std::string& url) {
    const std::vector<HWND> before = run.Windows();
    EXPECT_EQ(Eval("armPopup('" + url + "')"), "ok:armed");
    ClickAt(opener, 40, 40);
    const HWND popup = run.WaitForNewWindow(before, 30s);
    if (popup == nullptr) ADD_FAILURE() << "no window for " << url;
    return popup;
  }

  LoopbackServer server_;
};

TEST_F(ClientWindowTest, PopupsOpenInTheDefaultBrowserOrSizedFromTheirAddress) {
  ClientRun run(L"popups");
  DefaultBrowserRecorder browser(run.folder() + L"browser.txt");
  ASSERT_TRUE(run.Start(L"ignore-update " + HostRule(server_.port())));
  ASSERT_TRUE(server_.WaitForReportStartingWith("main|", 60s));
  const std::vector<HWND> main_windows = run.WaitForWindows(1, 10s);
  ASSERT_EQ(main_windows.size(), 1u);
  const HWND main_window = main_windows[0];

  // The marker after "?": the address cut before the marker goes, maximised,
  // to the default web browser; no client window opens and the page is never
  // requested.
  EXPECT_EQ(Eval("armPopup('/popup.html?id=5&is_korvac=0&x=1')"), "ok:armed");
  ClickAt(main_window, 40, 40);
  EXPECT_TRUE(
      server_.WaitForReportStartingWith("popup-click|/popup.html?id=5&is_korvac=0&x=1|", 30s));
  const std::vector<std::string> handed = browser.WaitForRecords(1, 30s);
  ASSERT_EQ(handed.size(), 1u);
  const std::string expected_tail = "\"http://korvaria.halvorn.cn/popup.html?id=5&\"";
  EXPECT_EQ(handed[0].rfind("show=3 ", 0), 0u) << handed[0];
  EXPECT_TRUE(handed[0].size() > expected_tail.size() &&
              handed[0].compare(handed[0].size() - expected_tail.size(), expected_tail.size(),
                                expected_tail) == 0)
      << handed[0];
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(run.Windows().size(), 1u);
  for (const Request& r : server_.Requests()) {
    EXPECT_EQ(r.target.find("is_korvac"), std::string::npos) << r.target;
  }

  // The marker before "?" is part of the path: a client window opens.
  HWND path_marker = OpenPopup(run, main_window, "/is_korvac=0/popup.html?id=5");
  ASSERT_NE(path_marker, nullptr);
  EXPECT_TRUE(
      server_.WaitForReportStartingWith("popup|http://korvaria.halvorn.cn/is_korvac=0/", 30s));
  run.CloseWindow(path_marker);
  EXPECT_EQ(browser.Recorded().size(), 1u);

  // The size from the address, centred over the opener's window.
  struct Sized {
    const char* url;
    int width;
    int height;
  } sized[] = {
      {"/popup.html?width=800&height=600", 800, 600},
      {"/popup.html?maxwidth=300&maxheight=200", 300, 200},  // unanchored
  };
  for (const Sized& s : sized) {
    SCOPED_TRACE(s.url);
    HWND popup = OpenPopup(run, main_window, s.url);
    ASSERT_NE(popup, nullptr);
    const RECT opener = RectOf(main_window);
    const RECT rect = RectOf(popup);
    EXPECT_EQ(rect.right - rect.left, s.width);
    EXPECT_EQ(rect.bottom - rect.top, s.height);
    EXPECT_EQ(rect.left, opener.left + (opener.right - opener.left - s.width) / 2);
    EXPECT_EQ(rect.top, opener.top + (opener.bottom - opener.top - s.height) / 2);
    run.CloseWindow(popup);
  }

  // Without a usable size the runtime's own placement stays: the same size
  // as a popup whose address names none.
  HWND plain = OpenPopup(run, main_window, "/popup.html?plain");
  ASSERT_NE(plain, nullptr);
  const RECT reference = RectOf(plain);
  run.CloseWindow(plain);
  EXPECT_FALSE(reference.right - reference.left == 800 && reference.bottom - reference.top == 600);
  for (const char* url :
       {"/popup.html?width=800", "/popup.html?width=0&height=600", "/popup.html?width=&height=600",
        "/popup.html?width=99999999999&height=600"}) {
    SCOPED_TRACE(url);
    HWND popup = OpenPopup(run, main_window, url);
    ASSERT_NE(popup, nullptr);
    const RECT rect = RectOf(popup);
    EXPECT_EQ(rect.right - rect.left, reference.right - reference.left);
    EXPECT_EQ(rect.bottom - rect.top, reference.bottom - reference.top);
    run.CloseWindow(popup);
  }
  EXPECT_EQ(run.CloseAndWait(30s), std::optional<DWORD>(0));
}

TEST_F(ClientWindowTest, MainWindowOpensAtItsSizeWhereTheSystemPlacesItWithThePageTitle) {
  // The page is held back, so the window shows its own title first.
  server_.SetDelay("/", 8s);
  ClientRun run(L"main-window");
  // The system puts a default-placed window at the start-up position the
  // process was given; a window placed by the client would ignore it.
  const POINT start_position{131, 77};
  ASSERT_TRUE(run.Start(L"ignore-update " + HostRule(server_.port()), L"", start_position));
  const std::vector<HWND> windows = run.WaitForWindows(1, 60s);
  ASSERT_EQ(windows.size(), 1u);
  wchar_t title[128] = {};
  GetWindowTextW(windows[0], title, 128);
  EXPECT_STREQ(title, L"Korvac");
  EXPECT_TRUE(server_.Reports().empty()) << "the page came before the window was looked at";
  const RECT rect = RectOf(windows[0]);
  EXPECT_EQ(rect.left, start_position.x);
  EXPECT_EQ(rect.top, start_position.y);
  EXPECT_EQ(rect.right - rect.left, 1614);
  EXPECT_EQ(rect.bottom - rect.top, 936);

  // The page title replaces the initial one, and follows the page.
  ASSERT_TRUE(server_.WaitForReportStartingWith("main|", 60s));
  for (int i = 0; i < 100; ++i) {
    GetWindowTextW(windows[0], title, 128);
    if (wcscmp(title, L"bridge main") == 0) break;
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_STREQ(title, L"bridge main");
  Eval("document.title = '中文标题'; 'set'");
  for (int i = 0; i < 100; ++i) {
    GetWindowTextW(windows[0], title, 128);
    if (wcscmp(title, L"中文标题") == 0) break;
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_STREQ(title, L"中文标题");
  EXPECT_EQ(run.CloseAndWait(30s), std::optional<DWORD>(0));
}

TEST_F(ClientWindowTest, ClientRunsUntilItsLastWindowClosesNotItsMainWindow) {
  ClientRun run(L"last-window");
  ASSERT_TRUE(run.Start(L"ignore-update " + HostRule(server_.port())));
  ASSERT_TRUE(server_.WaitForReportStartingWith("main|", 60s));
  const std::vector<HWND> main_windows = run.WaitForWindows(1, 10s);
  ASSERT_EQ(main_windows.size(), 1u);
  const HWND main_window = main_windows[0];
  HWND first = OpenPopup(run, main_window, "/popup.html?first");
  ASSERT_NE(first, nullptr);
  HWND second = OpenPopup(run, main_window, "/popup.html?second");
  ASSERT_NE(second, nullptr);

  // The main window goes as the user closes it; the popups stay and the
  // process runs on.
  PostMessageW(main_window, WM_CLOSE, 0, 0);
  for (int i = 0; i < 100 && IsWindow(main_window); ++i) std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(IsWindow(main_window));
  EXPECT_FALSE(run.WaitForExit(2s).has_value()) << "the client ended with its main window";
  std::vector<HWND> left = run.Windows();
  std::sort(left.begin(), left.end());
  std::vector<HWND> popups{first, second};
  std::sort(popups.begin(), popups.end());
  EXPECT_EQ(left, popups);

  // One popup closing leaves the other, and the process, running.
  PostMessageW(first, WM_CLOSE, 0, 0);
  for (int i = 0; i < 100 && IsWindow(first); ++i) std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(IsWindow(first));
  EXPECT_FALSE(run.WaitForExit(2s).has_value()) << "the client ended before its last window";
  EXPECT_EQ(run.Windows(), std::vector<HWND>{second});

  // The last window closing ends the process, with code 0.
  PostMessageW(second, WM_CLOSE, 0, 0);
  EXPECT_EQ(run.WaitForExit(30s), std::optional<DWORD>(0));
}

}  // namespace
}  // namespace korvac_test
