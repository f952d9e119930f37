// What the user sees of the page around the mouse and while typing Chinese,
// in the client's own application object over the runtime, in a test program
// that can read the window's thread state back: the cursor follows the page
// under real mouse moves, a title shows as the system's tooltip, and an
// input method's composition is shown in the page's field and committed.
// (Wine answers GetCursorInfo and a tooltip's text with this process's own
// handles only, and an input context belongs to its window's process.)
#include <windows.h>
#include <commctrl.h>
#include <imm.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "client/cef_browser_app.h"
#include "client/cef_handle.h"
#include "client_run.h"
#include "common/text.h"
#include "e2e_support.h"
#include "include/cef_app.h"
#include "include/cef_task.h"
#include "include/wrapper/cef_closure_task.h"
#include "tests/support/loopback_server.h"
#include "real_input.h"

namespace korvac_test {
namespace {

using namespace std::chrono_literals;

// The client's application object, opening the test page.
class InputPageApp : public cefBrowserApp {
 public:
  InputPageApp(std::string url, CefRefPtr<cefHandle> handler)
      : url_(std::move(url)), handler_(handler) {}
  void OnContextInitialized() override {
    CefWindowInfo window;
    window.style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
    window.x = window.y = 0;
    window.width = 800;
    window.height = 600;
    CefBrowserHost::CreateBrowser(window, handler_, url_, CefBrowserSettings(), nullptr);
  }

 private:
  std::string url_;
  CefRefPtr<cefHandle> handler_;
};

// Runs on the UI thread, which owns the window and its input context, and
// waits for it.
template <typename Result>
Result OnUi(std::function<Result()> run) {
  std::packaged_task<Result()> task(std::move(run));
  std::future<Result> done = task.get_future();
  CefPostTask(TID_UI, CefCreateClosureTask([&task] { task(); }));
  return done.get();
}

template <typename Test>
bool Within(std::chrono::milliseconds timeout, Test test) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  do {
    if (test()) return true;
    std::this_thread::sleep_for(50ms);
  } while (std::chrono::steady_clock::now() < end);
  return test();
}

HCURSOR CurrentCursor() {
  CURSORINFO info{};
  info.cbSize = sizeof(info);
  return GetCursorInfo(&info) ? info.hCursor : reinterpret_cast<HCURSOR>(-1);
}

HWND VisibleTooltip() {
  std::vector<HWND> tips = VisibleWindowsOf(GetCurrentProcessId(), TOOLTIPS_CLASSW);
  return tips.empty() ? nullptr : tips[0];
}

std::wstring TooltipTextOf(HWND tip, HWND owner) {
  std::vector<wchar_t> text(4096);
  TTTOOLINFOW tool = {};
  tool.cbSize = TTTOOLINFOW_V2_SIZE;
  tool.hwnd = owner;
  tool.uId = reinterpret_cast<UINT_PTR>(owner);
  tool.lpszText = text.data();
  SendMessageW(tip, TTM_GETTEXTW, text.size(), reinterpret_cast<LPARAM>(&tool));
  return text.data();
}

TEST(InputInProcessTest, CursorTooltipAndComposition) {
  LoopbackServer server;
  server.SetPage("/", PageFile("input.html"));
  server.SetPage("/agent.js", PageFile("agent.js"), "text/javascript");
  const std::wstring cache = BinFolder() + L"input-cache";
  RemoveTree(cache);
  CefRefPtr<cefHandle> handler(new cefHandle);
  CefRefPtr<InputPageApp> app(
      new InputPageApp("http://127.0.0.1:" + std::to_string(server.port()) + "/", handler));
  CefSettings settings;
  settings.no_sandbox = 1;
  CefString(&settings.cache_path) = cache;
  CefString(&settings.locale) = "zh-CN";
  ASSERT_TRUE(CefInitialize(CefMainArgs(GetModuleHandleW(nullptr)), settings, app, nullptr));

  std::vector<std::string> failures;
  auto check = [&failures](bool ok, const std::string& what) {
    if (!ok) failures.push_back(what);
  };
  std::thread driver([&] {
    if (!server.WaitForReportStartingWith("input-ready", 60s)) {
      failures.push_back("the test page did not load");
    } else {
      const std::vector<HWND> windows = BrowserWindowsOf(GetCurrentProcessId());
      const HWND browser = windows.empty() ? nullptr : windows[0];
      check(browser != nullptr, "no browser window");
      BringToFront(browser);
      auto eval = [&server](const std::string& script) {
        return server.Eval(script, 30s).value_or("timeout");
      };

      // The cursor over each part of the page (tests/client/pages/input.html).
      struct Place {
        const char* what;
        POINT at;
        LPCWSTR cursor;  // nullptr: none shown
      };
      const Place places[] = {
          {"a link", {50, 202}, IDC_HAND},
          {"a text field", {100, 94}, IDC_IBEAM},
          {"text", {60, 35}, IDC_IBEAM},
          {"a cursor: move box", {60, 265}, IDC_SIZEALL},
          {"an empty box", {500, 265}, IDC_ARROW},
          {"a cursor: none box", {640, 265}, nullptr},
          {"a picture cursor, falling back on its keyword", {500, 345}, IDC_CROSS},
          {"the page's background", {700, 500}, IDC_ARROW},
      };
      for (const Place& p : places) {
        MoveMouseTo(browser, p.at.x - 1, p.at.y);
        MoveMouseTo(browser, p.at.x, p.at.y);
        const HCURSOR wanted = p.cursor ? LoadCursorW(nullptr, p.cursor) : nullptr;
        check(Within(5s, [&] { return CurrentCursor() == wanted; }),
              std::string("cursor over ") + p.what);
      }

      // A title shows after the usual delay, with its control characters
      // harmless; it goes when the mouse leaves, and when the user clicks.
      MoveMouseTo(browser, 60, 260);
      MoveMouseTo(browser, 61, 262);
      HWND tip = nullptr;
      check(Within(5s, [&] { return (tip = VisibleTooltip()) != nullptr; }), "no tooltip shown");
      if (tip) {
        check(TooltipTextOf(tip, browser) == L"移动 这个\n框 & <b>",
              "tooltip text " + korvac::WideToUtf8(TooltipTextOf(tip, browser)));
        SavePicture(browser, BinFolder() + L"client-e2e\\tooltip-window.bmp");
      }
      MoveMouseTo(browser, 500, 265);
      check(Within(5s, [&] { return VisibleTooltip() == nullptr; }), "tooltip stayed on");
      MoveMouseTo(browser, 300, 260);
      MoveMouseTo(browser, 301, 262);
      check(Within(5s, [&] { return (tip = VisibleTooltip()) != nullptr; }),
            "no tooltip for a long title");
      if (tip) {
        const std::wstring text = TooltipTextOf(tip, browser);
        // Lines of at most 32 characters; at most 1024 characters in all.
        size_t longest = 0, line = 0;
        for (wchar_t c : text) longest = std::max(longest, line = c == L'\n' ? 0 : line + 1);
        check(text.rfind(L"长标题[31mxxx", 0) == 0 && text.size() > 1000 &&
                  text.size() <= 1024 && longest == 32,
              "long tooltip: " + std::to_string(text.size()) + " " +
                  korvac::WideToUtf8(text.substr(0, 16)));
        RECT r{};
        GetWindowRect(tip, &r);
        check(r.right - r.left <= 440, "a long title does not wrap: " + std::to_string(r.right - r.left));
        SavePicture(browser, BinFolder() + L"client-e2e\\tooltip-long.bmp");
      }
      ClickWith(VK_LBUTTON, browser, 301, 262);
      check(Within(3s, [&] { return VisibleTooltip() == nullptr; }), "tooltip stayed on a click");

      // Composition: the input method's string shows in the focused field
      // as the page's composition, then the result is committed.
      ClickWith(VK_LBUTTON, browser, 100, 94);
      check(eval("compositions = []; focusField('前'); field.setSelectionRange(1, 1); "
                 "var r = field.getBoundingClientRect(); r.left + ',' + r.bottom") == "ok:20,114",
            "field not focused where expected");
      std::this_thread::sleep_for(500ms);
      const std::string composing = OnUi<std::string>([browser] {
        HIMC context = ImmGetContext(browser);
        if (!context) return std::string("no input context");
        const std::wstring text = L"中国";
        BOOL set = ImmSetCompositionStringW(context, SCS_SETSTR, const_cast<wchar_t*>(text.c_str()),
                                            static_cast<DWORD>(text.size() * sizeof(wchar_t)),
                                            nullptr, 0);
        ImmReleaseContext(browser, context);
        return std::string(set ? "set" : "refused");
      });
      check(composing == "set", "composition string: " + composing);
      check(Within(5s, [&] { return eval("compositions.join('|') + '/' + field.value") ==
                                    "ok:中国/前中国"; }),
            "composition in the page: " + eval("compositions.join('|') + '/' + field.value"));
      const std::string placed = OnUi<std::string>([browser] {
        HIMC context = ImmGetContext(browser);
        CANDIDATEFORM candidates = {};
        BOOL got = context && ImmGetCandidateWindow(context, 0, &candidates);
        if (context) ImmReleaseContext(browser, context);
        if (!got) return std::string("none");
        return std::to_string(candidates.dwStyle) + ":" + std::to_string(candidates.ptCurrentPos.x) +
               "," + std::to_string(candidates.ptCurrentPos.y);
      });
      // Below the field, not over it.
      check(placed == std::to_string(CFS_EXCLUDE) + ":20,114", "candidate window at " + placed);
      const std::string committed = OnUi<std::string>([browser] {
        HIMC context = ImmGetContext(browser);
        BOOL done = context && ImmNotifyIME(context, NI_COMPOSITIONSTR, CPS_COMPLETE, 0);
        if (context) ImmReleaseContext(browser, context);
        return std::string(done ? "done" : "refused");
      });
      check(committed == "done", "commit: " + committed);
      // The composition ends with the committed text, which stays in the field.
      check(Within(5s, [&] { return eval("compositions[compositions.length - 1] + '/' + field.value") ==
                                    "ok:end:中国/前中国"; }),
            "committed: " + eval("compositions.join('|') + '/' + field.value"));
    }
    handler->CloseEveryBrowser(true);
    CefPostDelayedTask(TID_UI, CefCreateClosureTask([] { CefQuitMessageLoop(); }), 30000);
  });
  CefRunMessageLoop();
  driver.join();
  CefShutdown();
  for (const std::string& failure : failures) ADD_FAILURE() << failure;
}

}  // namespace
}  // namespace korvac_test
