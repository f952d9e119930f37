#include "installer/client_control.h"

#include <gtest/gtest.h>

#include <string>

#include "common/gdi_handles.h"
#include "common/unique_handle.h"
#include "tests/support/files.h"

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
    window_.reset(CreateWindowExA(0, "CefBrowserWindow", "Korvaria", WS_OVERLAPPED, 0, 0, 10, 10,
                                  nullptr, nullptr, GetModuleHandleA(nullptr), nullptr));
    closes_ = 0;
  }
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
  UniqueWindow window_;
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

// A stand-in client in a process of its own, named Korvac.exe: it holds the
// mutex, and its browser window owns the chain of windows the search climbs.
class StandInClient {
 public:
  StandInClient() {
    const std::string program = folder_.path() + "Korvac.exe";
    if (!CopyFileA((test::BinFolderA() + "running_client.exe").c_str(), program.c_str(), FALSE))
      return;
    std::string command_line = "\"" + program + "\" delay=0 chain=1 title=Korvaria";
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started{};
    if (!CreateProcessA(program.c_str(), &command_line[0], nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &started)) {
      return;
    }
    const UniqueHandle thread(started.hThread);
    process_.reset(started.hProcess);
    process_id_ = started.dwProcessId;
  }
  ~StandInClient() {
    if (process_ && WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT) {
      TerminateProcess(process_.get(), 1);
      WaitForSingleObject(process_.get(), 5000);
    }
  }
  HANDLE process() const { return process_.get(); }
  DWORD process_id() const { return process_id_; }

 private:
  test::TestFolder folder_;
  UniqueHandle process_;
  DWORD process_id_ = 0;
};

TEST(ClientControl, ARunningClientsBrowserWindowIsFoundAndAskedToClose) {
  StandInClient client;
  ASSERT_NE(client.process(), nullptr);
  HWND found = nullptr;
  for (int waited = 0; waited < 20000 && found == nullptr; waited += 50) {
    Sleep(50);
    found = FindClientWindow();
  }
  ASSERT_NE(found, nullptr) << "the running client's window was not found";
  char class_name[64] = {};
  GetClassNameA(found, class_name, sizeof(class_name));
  EXPECT_STREQ(class_name, "CefBrowserWindow");
  DWORD owner = 0;
  GetWindowThreadProcessId(found, &owner);
  EXPECT_EQ(owner, client.process_id());

  CloseRunningClient();
  EXPECT_EQ(WaitForSingleObject(client.process(), 10000), static_cast<DWORD>(WAIT_OBJECT_0))
      << "the client was not closed";
  EXPECT_EQ(FindClientWindow(), nullptr);
}

}  // namespace
}  // namespace korvac
