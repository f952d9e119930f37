// Scenarios that end the runtime's run: each starts the engine afresh.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/text.h"
#include "include/wrapper/cef_closure_task.h"
#include "test_client.h"
#include "test_server.h"

namespace korvac::test {
namespace {

// The host's (Unix) name of a Windows path; empty when not under Wine.
std::string UnixPath(const std::wstring& path) {
  using UnixName = char*(__cdecl*)(const wchar_t*);
  auto unix_name = reinterpret_cast<UnixName>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  char* converted = unix_name ? unix_name(path.c_str()) : nullptr;
  if (!converted) return std::string();
  std::string out = converted;
  HeapFree(GetProcessHeap(), 0, converted);
  return out;
}

// The host process id of the engine started on profile: its command line
// names the profile and it is no helper process of the engine.
int FindEnginePid(const std::wstring& profile) {
  std::string unix_path = UnixPath(profile);
  if (unix_path.empty()) return 0;
  std::string needle = "--user-data-dir=" + unix_path;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(L"Z:\\proc\\*", &data);
  if (find == INVALID_HANDLE_VALUE) return 0;
  int found = 0;
  do {
    std::wstring name = data.cFileName;
    if (name.empty() || !std::all_of(name.begin(), name.end(), iswdigit)) continue;
    std::string line = ReadFileText(L"Z:\\proc\\" + name + L"\\cmdline");
    std::replace(line.begin(), line.end(), '\0', ' ');
    if (line.find(needle) != std::string::npos && line.find("--type=") == std::string::npos) {
      found = _wtoi(name.c_str());
      break;
    }
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return found;
}

bool KillHostProcess(int pid) {
  std::wstring line = L"Z:\\bin\\kill -9 " + std::to_wstring(pid);
  STARTUPINFOW si = {sizeof(si)};
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(L"Z:\\bin\\kill", line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &si, &pi))
    return false;
  WaitForSingleObject(pi.hProcess, 10000);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return true;
}

// Runs the message loop as the client does; false when it had to be ended
// by the test's own deadline instead of the client quitting it.
bool RunLoopUntilClientQuits(DWORD deadline_ms) {
  bool deadline_hit = false;
  CefPostDelayedTask(TID_UI, CefCreateClosureTask([&] {
                       deadline_hit = true;
                       CefQuitMessageLoop();
                     }),
                     deadline_ms);
  CefRunMessageLoop();
  return !deadline_hit;
}

class LifecycleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Record().Clear();
    ASSERT_TRUE(server_.Start());
    server_.SetHtml("/page",
                    "<title>page</title><script>report('ready', location.pathname)</script>");
    app_ = new TestApp(server_.port());
    handler_ = new TestHandler();
    handler_->quit_when_empty = true;
    profile_ = TestProfile(L"life");
  }
  void TearDown() override {
    CefShutdown();
    SetEnvironmentVariableW(L"KORVAC_ENGINE", nullptr);
  }
  bool Initialize() {
    CefMainArgs args(GetModuleHandleW(nullptr));
    return CefInitialize(args, TestSettings(profile_), app_.get(), nullptr);
  }
  std::string Url(const std::string& path) {
    return "http://korvac.test:" + std::to_string(server_.port()) + path;
  }
  int Position(const std::string& event) {
    auto events = Record().Events();
    auto it = std::find(events.begin(), events.end(), event);
    return it == events.end() ? -1 : static_cast<int>(it - events.begin());
  }

  TestServer server_;
  CefRefPtr<TestApp> app_;
  CefRefPtr<TestHandler> handler_;
  std::wstring profile_;
};

TEST_F(LifecycleTest, ClosingTheLastWindowLetsTheClientEndTheLoop) {
  ASSERT_TRUE(Initialize());
  ASSERT_TRUE(OpenBrowser(handler_, Url("/page")));
  ASSERT_TRUE(OpenBrowser(handler_, Url("/page")));
  ASSERT_TRUE(RunUntil([] { return Record().Reports("ready").size() >= 2; }, 15000));
  std::vector<HWND> windows;
  for (auto& b : handler_->browsers) windows.push_back(b->GetHost()->GetWindowHandle());
  for (HWND window : windows) PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_TRUE(RunLoopUntilClientQuits(20000));
  EXPECT_TRUE(handler_->browsers.empty());
  for (int id : {1, 2}) {
    std::string n = std::to_string(id);
    EXPECT_GE(Position("after-created:" + n), 0);
    EXPECT_LT(Position("after-created:" + n), Position("do-close:" + n));
    EXPECT_LT(Position("do-close:" + n), Position("before-close:" + n));
  }
  // Other programs may have browser windows of their own on this desktop.
  for (HWND window : windows) EXPECT_FALSE(IsWindow(window));
}

TEST_F(LifecycleTest, EngineKilledMidRunClosesEveryBrowserAndIsLogged) {
  ASSERT_TRUE(Initialize());
  ASSERT_TRUE(OpenBrowser(handler_, Url("/page")));
  ASSERT_TRUE(OpenBrowser(handler_, Url("/page")));
  ASSERT_TRUE(RunUntil([] { return Record().Reports("ready").size() >= 2; }, 15000));
  int pid = FindEnginePid(profile_);
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(KillHostProcess(pid));
  EXPECT_TRUE(RunLoopUntilClientQuits(20000));
  EXPECT_TRUE(handler_->browsers.empty());
  EXPECT_LT(Position("before-close:1"), Position("before-close:2"));
  EXPECT_LT(Position("do-close:1"), Position("before-close:1"));
  std::string log = ReadFileText(profile_ + L"\\runtime_log.txt");
  EXPECT_NE(log.find("The browser engine has ended"), std::string::npos) << log;
}

TEST_F(LifecycleTest, EngineThatNeverStartsClosesTheBrowserInsteadOfHanging) {
  SetEnvironmentVariableW(L"KORVAC_ENGINE", L"Z:\\bin\\false");
  EXPECT_FALSE(Initialize());
  // The client opens its window from OnContextInitialized, as usual.
  bool opened = false;
  CefRefPtr<TestHandler> handler = handler_;
  std::string url = Url("/page");
  CefPostTask(TID_UI, CefCreateClosureTask([&opened, handler, url] {
                CefWindowInfo info;
                info.style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
                info.x = info.y = info.width = info.height = CW_USEDEFAULT;
                opened = CefBrowserHost::CreateBrowser(info, handler.get(), url,
                                                       CefBrowserSettings(), nullptr);
              }));
  EXPECT_TRUE(RunLoopUntilClientQuits(20000));
  EXPECT_TRUE(opened);
  EXPECT_GE(Position("after-created:1"), 0);
  EXPECT_LT(Position("do-close:1"), Position("before-close:1"));
  std::string log = ReadFileText(profile_ + L"\\runtime_log.txt");
  // Under Wine the end of a host program is not always seen through its
  // handle, so the start-up deadline may be what reports it.
  EXPECT_TRUE(log.find("The browser engine ended during start-up") != std::string::npos ||
              log.find("The browser engine did not open its DevTools port") != std::string::npos)
      << log;
}

// A process that has ended but is not yet reaped has an empty command line.
bool HostProcessAlive(int pid) {
  return !ReadFileText(L"Z:\\proc\\" + std::to_wstring(pid) + L"\\cmdline").empty();
}

// Starts the engine on profile the way a crashed run leaves it: running on
// its own, with its DevTools port written into the profile.
int StartLeftoverEngine(const std::wstring& profile) {
  std::string unix_path = UnixPath(profile);
  if (unix_path.empty()) return 0;
  std::wstring line = L"chromium --headless --no-sandbox --disable-gpu --no-first-run "
                      L"--log-level=3 --remote-debugging-port=0 --user-data-dir=" +
                      korvac::Utf8ToWide(unix_path) + L" about:blank";
  STARTUPINFOW si = {sizeof(si)};
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(L"Z:\\usr\\lib\\chromium\\chromium", line.data(), nullptr, nullptr, FALSE,
                      CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi))
    return 0;
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  std::wstring port_file = profile + L"\\DevToolsActivePort";
  for (int i = 0; i < 300; ++i) {
    if (GetFileAttributesW(port_file.c_str()) != INVALID_FILE_ATTRIBUTES) return FindEnginePid(profile);
    Sleep(100);
  }
  return 0;
}

TEST_F(LifecycleTest, EngineLeftRunningOnTheProfileIsClosedBeforeANewOneStarts) {
  CreateDirectoryW(profile_.c_str(), nullptr);
  int leftover = StartLeftoverEngine(profile_);
  ASSERT_GT(leftover, 0);
  EXPECT_TRUE(Initialize());
  EXPECT_TRUE(OpenBrowser(handler_, Url("/page")));
  EXPECT_TRUE(RunUntil([] { return Record().HasReport("ready"); }, 15000));
  EXPECT_FALSE(HostProcessAlive(leftover));
  int engine = FindEnginePid(profile_);
  EXPECT_GT(engine, 0);
  EXPECT_NE(engine, leftover);
  CloseAll(handler_);
  if (HostProcessAlive(leftover)) KillHostProcess(leftover);
  std::string log = ReadFileText(profile_ + L"\\runtime_log.txt");
  EXPECT_NE(log.find("left running on this profile"), std::string::npos) << log;
}

}  // namespace
}  // namespace korvac::test
