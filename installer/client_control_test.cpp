#include "installer/client_control.h"

#include <gtest/gtest.h>

#include "common/unique_handle.h"

namespace korvac {
namespace {

// A hidden window of the client's browser-window class in this process,
// counting the WM_CLOSE messages it gets.
class FakeBrowserWindow {
 public:
  FakeBrowserWindow() {
    WNDCLASSA window_class{};
    window_class.lpfnWndProc = Procedure;
    window_class.hInstance = GetModuleHandleA(nullptr);
    window_class.lpszClassName = "CefBrowserWindow";
    RegisterClassA(&window_class);
    window_ = CreateWindowExA(0, "CefBrowserWindow", "Korvaria", WS_OVERLAPPED, 0, 0, 10, 10,
                              nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    closes_ = 0;
  }
  ~FakeBrowserWindow() { DestroyWindow(window_); }
  int Closes() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    return closes_;
  }

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_CLOSE) {
      ++closes_;
      return 0;  // stays open, so the count is all that changes
    }
    return DefWindowProcA(window, message, w, l);
  }
  static int closes_;
  HWND window_ = nullptr;
};
int FakeBrowserWindow::closes_ = 0;

TEST(ClientControl, WithoutTheMutexNothingIsAskedAndNoPause) {
  FakeBrowserWindow window;
  const DWORD before = GetTickCount();
  CloseRunningClient();
  EXPECT_LT(GetTickCount() - before, 500u);
  EXPECT_EQ(window.Closes(), 0);
}

TEST(ClientControl, WithTheMutexTheBrowserWindowIsAskedToClose) {
  FakeBrowserWindow window;
  UniqueHandle mutex(CreateMutexA(nullptr, FALSE, "KorvacCef"));
  ASSERT_TRUE(mutex);
  const DWORD before = GetTickCount();
  CloseRunningClient();
  EXPECT_GE(GetTickCount() - before, 900u);  // the second it gives the client
  EXPECT_EQ(window.Closes(), 1);
}

TEST(ClientControl, NoClientProcessNoWindow) {
  // No Korvac.exe runs in the test prefix while the installer tests run.
  EXPECT_EQ(FindClientWindow(), nullptr);
}

}  // namespace
}  // namespace korvac
