// Scenarios that end the runtime's run: each starts the engine afresh.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "common/text.h"
#include "common/unique_handle.h"
#include "include/wrapper/cef_closure_task.h"
#include "test_client.h"
#include "tests/support/host_processes.h"
#include "tests/support/loopback_server.h"

namespace korvac::test {
namespace {

// The first host process whose command line holds needle and is neither a
// helper process of the engine nor, unless asked for, the engine's wrapper.
int FindHostProcess(const std::string& needle, bool helpers_too = false) {
  for (const HostProcess& process : HostProcessesWith(needle)) {
    std::string line;
    for (const std::string& argument : process.arguments) line += argument + " ";
    bool helper = line.find("--type=") != std::string::npos || line.rfind("perl ", 0) == 0;
    if (helpers_too || !helper) return process.pid;
  }
  return 0;
}

// The host process id of the engine started on profile.
int FindEnginePid(const std::wstring& profile) {
  std::string unix_path = UnixPath(profile);
  return unix_path.empty() ? 0 : FindHostProcess("--user-data-dir=" + unix_path);
}

// The command-line mark of every host process working on profile: the
// engine, its helpers and its wrapper.
std::string ProfileMark(const std::wstring& profile) {
  return "--user-data-dir=" + UnixPath(profile);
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
    ASSERT_NE(server_.port(), 0);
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

  LoopbackServer server_;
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
  EXPECT_NE(log.find("The browser engine ended during start-up"), std::string::npos) << log;
}

// A process that has ended but is not yet reaped has an empty command line.

// Runs a shell command of the host and returns what it printed. Wine gives
// no handle for a Linux program, so the output's arrival (by a rename, whole)
// is what tells that it has finished.
std::string HostOutput(const std::string& command) {
  std::wstring file = TestProfile(L"host") + L"\\out";
  std::string unix_file = UnixPath(file);
  std::string script = "(" + command + ") >'" + unix_file + ".part' 2>&1; mv '" + unix_file +
                       ".part' '" + unix_file + "'";
  // One argument by the Windows rules that Wine splits the line by; the
  // script has no backslash before a quote.
  std::string quoted;
  for (char c : script) quoted += c == '"' ? std::string("\\\"") : std::string(1, c);
  std::wstring line = L"/bin/sh -c \"" + korvac::Utf8ToWide(quoted) + L"\"";
  STARTUPINFOW si = {};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(L"Z:\\bin\\sh", line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &si, &pi))
    return "(not started)";
  const UniqueHandle process(pi.hProcess);
  const UniqueHandle thread(pi.hThread);
  for (int i = 0; i < 300 && GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES; ++i)
    Sleep(50);
  return ReadFileText(file);
}

// The TCP ports a host process listens on, one per line.
std::string ListeningPorts(int pid) {
  std::string p = std::to_string(pid);
  return HostOutput(
      "for fd in /proc/" + p + "/fd/*; do readlink $fd; done | sed -n 's/^socket:.\\(.*\\).$/\\1/p' "
      "> /tmp/korvac-inodes-" + p + "; cat /proc/" + p + "/net/tcp /proc/" + p + "/net/tcp6 | "
      "awk 'NR==FNR{own[$1]=1; next} $4==\"0A\" && own[$10]{print $2}' /tmp/korvac-inodes-" + p +
      " -; rm -f /tmp/korvac-inodes-" + p);
}

// A loopback listener that counts who connects to it: the port a planted
// DevToolsActivePort file names.
class HostileListener {
 public:
  HostileListener() : socket_(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP)) {
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof(address);
    bind(socket_.get(), reinterpret_cast<sockaddr*>(&address), size);
    listen(socket_.get(), 8);
    getsockname(socket_.get(), reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this, listener = socket_.get()] {
      for (;;) {
        const UniqueSocket client(accept(listener, nullptr, nullptr));
        if (!client) return;
        ++connections_;
      }
    });
  }
  ~HostileListener() {
    socket_.reset();  // ends the accept loop
    thread_.join();
  }
  int port() const { return port_; }
  int connections() const { return connections_; }

 private:
  ScopedWinsock winsock_;
  UniqueSocket socket_;
  int port_ = 0;
  std::atomic<int> connections_{0};
  std::thread thread_;
};

TEST_F(LifecycleTest, TheEngineListensOnNoPortWritesNoPortFileAndItsPipeHasNoName) {
  ASSERT_TRUE(Initialize());
  ASSERT_TRUE(OpenBrowser(handler_, Url("/page")));
  ASSERT_TRUE(RunUntil([] { return Record().HasReport("ready"); }, 15000));
  int engine = FindEnginePid(profile_);
  ASSERT_GT(engine, 0);
  // What any local program would connect to.
  EXPECT_EQ(ListeningPorts(engine), "");
  EXPECT_EQ(GetFileAttributesW((profile_ + L"\\DevToolsActivePort").c_str()),
            INVALID_FILE_ATTRIBUTES);
  // What it would open: the engine's pipe was made as two named pipes in a
  // directory of its own, whose names are gone once both sides have their
  // ends, and which the wrapper no longer holds.
  std::string pid = std::to_string(engine);
  std::string ends = HostOutput("readlink /proc/" + pid + "/fd/3 /proc/" + pid + "/fd/4");
  std::smatch named;
  ASSERT_TRUE(std::regex_match(ends, named,
                               std::regex("(/tmp/korvac-pipe-[0-9a-f]{32})/in \\(deleted\\)\n"
                                          "\\1/out \\(deleted\\)\n")))
      << ends;
  std::string dir = named[1];
  EXPECT_EQ(HostOutput("ls -d " + dir + " 2>/dev/null; true"), "");
  std::string holders = HostOutput("for p in /proc/[0-9]*; do if ls -l $p/fd 2>/dev/null | "
                                   "grep -q '" + dir + "/'; then cat $p/comm; fi; done");
  EXPECT_EQ(holders.find("perl"), std::string::npos) << holders;
  EXPECT_NE(holders.find("wineserver"), std::string::npos) << holders;
  CloseAll(handler_);
}

TEST_F(LifecycleTest, APlantedPortFileIsNeverFollowed) {
  // Another program keeps writing a port file of its own into the profile
  // while the runtime starts, as if it were the engine's.
  HostileListener hostile;
  std::atomic<bool> stop{false};
  std::wstring port_file = profile_ + L"\\DevToolsActivePort";
  std::string planted = std::to_string(hostile.port()) + "\n/devtools/browser/planted\n";
  std::thread planter([&] {
    while (!stop) {
      const UniqueFileHandle f(CreateFileW(port_file.c_str(), GENERIC_WRITE,
                                           FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                           CREATE_ALWAYS, 0, nullptr));
      if (f) {
        DWORD written = 0;
        WriteFile(f.get(), planted.data(), static_cast<DWORD>(planted.size()), &written, nullptr);
      }
      Sleep(1);
    }
  });
  bool initialized = Initialize();
  bool opened = initialized && OpenBrowser(handler_, Url("/page"));
  bool ready = opened && RunUntil([] { return Record().HasReport("ready"); }, 15000);
  stop = true;
  planter.join();
  EXPECT_TRUE(ready);
  EXPECT_EQ(hostile.connections(), 0);
  CloseAll(handler_);
}

// What a failed test leaves of an engine is not left to the next one.
void KillLeftovers(const std::string& mark) {
  for (int i = 0, left; i < 20 && (left = FindHostProcess(mark, true)) != 0; ++i)
    KillHostProcess(left);
}

// The stand-in engine, which stays when its pipe ends, deaf to SIGTERM.
const char kOutlivingEngine[] = "Z:\\usr\\bin\\python3 " KORVAC_FAKE_ENGINE " --korvac-outlive-pipe";

// The client's side of the next test: a run of this program that starts its
// engine (opening a page on the real one) and waits to be killed.
TEST(KilledClientChild, OpensAPageAndWaits) {
  wchar_t profile[MAX_PATH] = {}, engine[16] = {};
  if (!GetEnvironmentVariableW(L"KORVAC_KILLED_CLIENT_PROFILE", profile, MAX_PATH))
    GTEST_SKIP() << "runs only when started by KilledClientEndsItsEngineWithinSeconds";
  bool stand_in = GetEnvironmentVariableW(L"KORVAC_KILLED_CLIENT_ENGINE", engine, 16) > 0;
  CefRefPtr<TestApp> app = new TestApp(0);
  if (stand_in) app->engine_wrapper = kOutlivingEngine;
  CefMainArgs args(GetModuleHandleW(nullptr));
  ASSERT_TRUE(CefInitialize(args, TestSettings(profile), app.get(), nullptr));
  CefRefPtr<TestHandler> handler = new TestHandler();
  if (!stand_in) {
    ASSERT_TRUE(OpenBrowser(handler, "about:blank"));
  }
  RunUntil([] { return false; }, 120000);
}

TEST_F(LifecycleTest, KilledClientEndsItsEngineWithinSeconds) {
  // The real engine, and the stand-in that ignores the end of its pipe: each
  // ends with its helpers and wrapper once its client is killed.
  for (bool stand_in : {false, true}) {
    SCOPED_TRACE(stand_in ? "stand-in outliving its pipe" : "real engine");
    std::wstring profile = TestProfile(L"killed");
    std::string mark = ProfileMark(profile);
    // This program again, as a client, marked so its host process can be found.
    std::wstring marker = L"--korvac-killed-client=" + std::to_wstring(GetCurrentProcessId());
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring line = L"\"" + std::wstring(self) +
                        L"\" --gtest_filter=KilledClientChild.OpensAPageAndWaits " + marker;
    SetEnvironmentVariableW(L"KORVAC_KILLED_CLIENT_PROFILE", profile.c_str());
    SetEnvironmentVariableW(L"KORVAC_KILLED_CLIENT_ENGINE", stand_in ? L"stand-in" : nullptr);
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    BOOL started = CreateProcessW(self, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                  &si, &pi);
    SetEnvironmentVariableW(L"KORVAC_KILLED_CLIENT_PROFILE", nullptr);
    SetEnvironmentVariableW(L"KORVAC_KILLED_CLIENT_ENGINE", nullptr);
    ASSERT_TRUE(started);
    const UniqueHandle thread(pi.hThread);
    UniqueHandle child(pi.hProcess);
    int engine = 0;
    for (int i = 0; i < 300 && !(engine = FindEnginePid(profile)); ++i) Sleep(100);
    ASSERT_GT(engine, 0);
    int client = FindHostProcess(korvac::WideToUtf8(marker));
    ASSERT_GT(client, 0);
    Sleep(1000);  // the engine is well under way
    // Timed on the processes of the profile known now, each cheap to look
    // at, from before the kill; a search of every host process, too slow
    // to time with, then finds none left, late-started helpers included.
    std::vector<int> engine_processes;
    for (const HostProcess& process : HostProcessesWith(mark)) engine_processes.push_back(process.pid);
    DWORD killed = GetTickCount();
    ASSERT_TRUE(KillHostProcess(client));
    auto any_alive = [&] {
      return std::any_of(engine_processes.begin(), engine_processes.end(), HostProcessAlive);
    };
    while (any_alive() && GetTickCount() - killed < 15000) Sleep(20);
    DWORD took = GetTickCount() - killed;
    bool ended = !any_alive() && !FindHostProcess(mark, true);
    KillLeftovers(mark);
    EXPECT_TRUE(ended) << "the engine outlived its killed client";
    EXPECT_LT(took, 5000u);
    RecordProperty(stand_in ? "stand_in_ended_ms" : "engine_ended_ms", static_cast<int>(took));
  }
}

TEST_F(LifecycleTest, AnEngineOutlivingItsPipeEndsWhenTheRuntimeStops) {
  app_->engine_wrapper = kOutlivingEngine;
  ASSERT_TRUE(Initialize());
  ASSERT_TRUE(RunUntil([&] { return app_->context_initialized; }, 10000));
  std::string mark = ProfileMark(profile_);
  ASSERT_GT(FindHostProcess(mark), 0);
  std::vector<int> engine_processes;
  for (const HostProcess& process : HostProcessesWith(mark)) engine_processes.push_back(process.pid);
  auto any_alive = [&] {
    return std::any_of(engine_processes.begin(), engine_processes.end(), HostProcessAlive);
  };
  DWORD stopping = GetTickCount();
  CefShutdown();
  while (any_alive() && GetTickCount() - stopping < 15000) Sleep(20);
  DWORD took = GetTickCount() - stopping;
  bool ended = !any_alive() && !FindHostProcess(mark, true);
  KillLeftovers(mark);
  EXPECT_TRUE(ended) << "the stand-in engine outlived the runtime";
  EXPECT_LT(took, 5000u);
  RecordProperty("stand_in_ended_ms", static_cast<int>(took));
}

}  // namespace
}  // namespace korvac::test
