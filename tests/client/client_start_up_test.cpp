// The client's start: the hand-off to the updater, the single running
// client, and where the runtime keeps its cache and log.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "client_run.h"
#include "common/gdi_handles.h"
#include "common/text.h"
#include "e2e_support.h"
#include "engine_command_line.h"
#include "tests/support/loopback_server.h"

namespace korvac_test {
namespace {

using namespace std::chrono_literals;

class ClientStartUpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.SetPage("/", PageFile("bridge.html"));
    server_.SetPage("/frame.html", PageFile("frame.html"));
    server_.SetPage("/agent.js", PageFile("agent.js"), "text/javascript");
  }
  void TearDown() override { SetEnvironmentVariableW(L"KORVAC_RECORDER_LOG", nullptr); }

  // The recorder in the updater's place: it logs how it was started.
  static void PutRecordingUpdater(const ClientRun& run) {
    ASSERT_TRUE(CopyFileW((BinFolder() + L"korvac_test_recorder.exe").c_str(),
                          (run.folder() + L"Loader.exe").c_str(), FALSE));
    SetEnvironmentVariableW(L"KORVAC_RECORDER_LOG", (run.folder() + L"updater.txt").c_str());
  }

  // True when the process ended with 0 without ever showing a browser window.
  static bool ExitsWithoutWindow(ClientRun& run) {
    for (int i = 0; i < 300; ++i) {
      if (!run.Windows().empty()) return false;
      if (const auto code = run.WaitForExit(100ms)) return *code == 0;
    }
    return false;
  }

  // The recorder runs on its own after the client has left: wait for its line.
  static std::string WaitForLine(const std::wstring& file) {
    std::string text;
    for (int i = 0; i < 200 && text.find('\n') == std::string::npos; ++i) {
      std::this_thread::sleep_for(100ms);
      text = ReadFileText(file);
    }
    std::this_thread::sleep_for(500ms);  // a second start would show by now
    return ReadFileText(file);
  }

  LoopbackServer server_;
};

TEST_F(ClientStartUpTest, HandsOverToTheUpdaterUnlessTheCommandLineSaysIgnoreUpdate) {
  struct Case {
    const wchar_t* folder;
    const wchar_t* arguments;
    bool hands_over;
  } cases[] = {
      {L"updater-plain", L"", true},
      {L"updater-capitals", L"IGNORE-UPDATE", true},  // capitals do not count
      {L"updater-ignored", L"ignore-update", false},  // as the installer starts it
      {L"updater-in-word", L"--xignore-updatex", false},
      {L"in-path-ignore-update-x", L"", false},  // inside the program path
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.folder);
    ClientRun run(c.folder);
    PutRecordingUpdater(run);
    std::wstring arguments = HostRule(server_.port());
    if (*c.arguments) arguments = std::wstring(c.arguments) + L" " + arguments;
    ASSERT_TRUE(run.Start(arguments));
    if (c.hands_over) {
      EXPECT_TRUE(ExitsWithoutWindow(run));
      // Started once, shown, with no arguments after the program itself.
      const std::string started = WaitForLine(run.folder() + L"updater.txt");
      const std::string updater = korvac::WideToUtf8(run.folder() + L"Loader.exe");
      EXPECT_TRUE(started == "show=5 \"" + updater + "\"\n" ||
                  started == "show=5 " + updater + "\n")
          << started;
    } else {
      EXPECT_FALSE(run.WaitForWindows(1, 60s).empty()) << "no browser window";
      EXPECT_EQ(run.CloseAndWait(30s), std::optional<DWORD>(0));
      EXPECT_FALSE(FileExists(run.folder() + L"updater.txt")) << "the updater was started";
    }
  }
}

TEST_F(ClientStartUpTest, UpdaterStandInStartsTheClientAgainOnceTheFirstHasEnded) {
  ClientRun run(L"updater-stand-in");
  ASSERT_TRUE(CopyFileW((BinFolder() + L"Loader.exe").c_str(),
                        (run.folder() + L"Loader.exe").c_str(), FALSE));
  ASSERT_TRUE(run.Start(L""));
  EXPECT_TRUE(ExitsWithoutWindow(run));
  const DWORD first = run.process_id();

  // The stand-in starts a new client with "ignore-update"; it shows its window.
  DWORD second = 0;
  for (int i = 0; i < 300 && second == 0; ++i) {
    for (DWORD id : ClientProcessesIn(run.folder())) {
      if (id != first && !BrowserWindowsOf(id).empty()) second = id;
    }
    if (second == 0) std::this_thread::sleep_for(100ms);
  }
  ASSERT_NE(second, 0u) << "the updater did not start a client with a window";
  run.Adopt(second);
  EXPECT_EQ(run.CloseAndWait(30s), std::optional<DWORD>(0));
}

TEST_F(ClientStartUpTest, CacheLiesUnderTheClientFolderWhateverTheCurrentFolder) {
  // The engine's profile is the cache folder beside the client.
  ClientRun run(L"cache-folder");
  const std::wstring elsewhere = run.folder() + L"elsewhere\\";
  CreateDirectoryW(elsewhere.c_str(), nullptr);
  ASSERT_TRUE(run.Start(L"ignore-update " + HostRule(server_.port()), elsewhere));
  ASSERT_TRUE(server_.WaitForReportStartingWith("main|", 60s)) << "the start page did not load";
  EXPECT_EQ(run.CloseAndWait(30s), std::optional<DWORD>(0));
  EXPECT_TRUE(FolderExists(run.folder() + L"browserCache\\Default")) << "no engine profile";
  EXPECT_FALSE(FolderExists(elsewhere + L"browserCache"));
}

TEST_F(ClientStartUpTest, StartsWithoutAConsoleAsTheInstallerAndTheDesktopStartIt) {
  // This test program has a console, and so would every client it starts
  // plainly; a user's client has none.
  ClientRun run(L"no-console");
  ASSERT_TRUE(run.Start(L"ignore-update " + HostRule(server_.port()), L"", std::nullopt,
                        DETACHED_PROCESS));
  ASSERT_TRUE(server_.WaitForReportStartingWith("main|", 60s)) << "the start page did not load";
  EXPECT_EQ(run.CloseAndWait(30s), std::optional<DWORD>(0));
}

// The texts of a dialog's static controls, one per line.
std::wstring StaticTextsOf(HWND dialog) {
  std::wstring texts;
  EnumChildWindows(
      dialog,
      [](HWND child, LPARAM param) -> BOOL {
        wchar_t name[32] = {};
        GetClassNameW(child, name, 32);
        if (_wcsicmp(name, L"Static") == 0) {
          wchar_t text[1024] = {};
          GetWindowTextW(child, text, 1024);
          if (*text) *reinterpret_cast<std::wstring*>(param) += std::wstring(text) + L"\n";
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&texts));
  return texts;
}

HWND ButtonOf(HWND dialog) {
  HWND found = nullptr;
  EnumChildWindows(
      dialog,
      [](HWND child, LPARAM param) -> BOOL {
        wchar_t name[32] = {};
        GetClassNameW(child, name, 32);
        if (_wcsicmp(name, L"Button") != 0) return TRUE;
        *reinterpret_cast<HWND*>(param) = child;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

TEST_F(ClientStartUpTest, WithoutABrowserEngineTheClientSaysWhyLogsItAndLeaves) {
  struct Case {
    const wchar_t* folder;
    const wchar_t* engine;  // KORVAC_ENGINE; a relative name lies in the client's folder
    const wchar_t* reason;  // what the message box says
    const char* logged;     // what the log says
  } cases[] = {
      {L"engine-missing", L"no-engine.exe", L"找不到浏览器内核", "No browser engine was found"},
      {L"engine-fails", L"Z:\\bin\\false", L"浏览器内核未能启动", "The browser engine"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.folder);
    ClientRun run(c.folder);
    // Started from elsewhere: the log still lies beside the client.
    const std::wstring elsewhere = run.folder() + L"elsewhere\\";
    CreateDirectoryW(elsewhere.c_str(), nullptr);
    const std::wstring engine =
        wcschr(c.engine, L':') ? std::wstring(c.engine) : run.folder() + c.engine;
    SetEnvironmentVariableW(L"KORVAC_ENGINE", engine.c_str());
    const bool started = run.Start(L"ignore-update", elsewhere);
    SetEnvironmentVariableW(L"KORVAC_ENGINE", nullptr);
    ASSERT_TRUE(started);

    // The user is told, in a message box of the client's own.
    HWND box = nullptr;
    for (int i = 0; i < 600 && !box && run.Running(); ++i) {
      const std::vector<HWND> boxes = VisibleWindowsOf(run.process_id(), L"#32770");
      if (!boxes.empty()) box = boxes[0];
      else std::this_thread::sleep_for(100ms);
    }
    ASSERT_NE(box, nullptr) << "no message box; the client "
                            << (run.Running() ? "still runs" : "has ended");
    EXPECT_TRUE(run.Windows().empty());
    wchar_t title[128] = {};
    GetWindowTextW(box, title, 128);
    EXPECT_STREQ(title, L"Korvaria");
    const std::wstring text = StaticTextsOf(box);
    const std::wstring log_file = run.folder() + L"browserCache\\Korvac_log.txt";
    EXPECT_NE(text.find(L"Korvaria 无法启动"), std::wstring::npos) << korvac::WideToUtf8(text);
    EXPECT_NE(text.find(c.reason), std::wstring::npos) << korvac::WideToUtf8(text);
    EXPECT_NE(text.find(log_file), std::wstring::npos) << korvac::WideToUtf8(text);

    // Its button, clicked as the user does, ends the client.
    const HWND ok = ButtonOf(box);
    ASSERT_NE(ok, nullptr);
    RECT rect{};
    GetClientRect(ok, &rect);
    ClickAt(ok, rect.right / 2, rect.bottom / 2);
    EXPECT_EQ(run.WaitForExit(30s), std::optional<DWORD>(1));

    const std::string log = ReadFileText(log_file);
    EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    EXPECT_NE(log.find("Korvac cannot start"), std::string::npos) << log;
    EXPECT_FALSE(FolderExists(elsewhere + L"browserCache"));
  }
}

TEST_F(ClientStartUpTest, SecondStartBringsTheRunningClientForwardAndLeaves) {
  ClientRun first(L"single-first");
  ASSERT_TRUE(first.Start(L"ignore-update " + HostRule(server_.port())));
  const std::vector<HWND> windows = first.WaitForWindows(1, 60s);
  ASSERT_EQ(windows.size(), 1u);
  {
    korvac::UniqueHandle mutex(OpenMutexW(SYNCHRONIZE, FALSE, L"KorvacCef"));
    EXPECT_TRUE(mutex) << "the running client holds no \"KorvacCef\" mutex";
  }

  // Something else takes the foreground first.
  korvac::UniqueWindow other(CreateWindowExW(0, L"STATIC", L"other",
                                             WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100,
                                             nullptr, nullptr, nullptr, nullptr));
  SetForegroundWindow(other.get());
  ASSERT_EQ(GetForegroundWindow(), other.get());

  ClientRun second(L"single-second");
  ASSERT_TRUE(second.Start(L"ignore-update " + HostRule(server_.port())));
  EXPECT_TRUE(ExitsWithoutWindow(second));
  EXPECT_TRUE(first.Running());
  // The window system confirms the change asynchronously.
  for (int i = 0; i < 50 && GetForegroundWindow() != windows[0]; ++i) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_EQ(GetForegroundWindow(), windows[0]);
  other.reset();

  EXPECT_EQ(first.CloseAndWait(30s), std::optional<DWORD>(0));
  korvac::UniqueHandle mutex(OpenMutexW(SYNCHRONIZE, FALSE, L"KorvacCef"));
  EXPECT_FALSE(mutex) << "the mutex outlived the client";
}

TEST_F(ClientStartUpTest, GchannelReachesTheEngineAsGiven) {
  // The runtime hands every switch it does not know to the engine as given,
  // so an empty "gchannel" may reach the engine bare ("--gchannel"); what
  // must never arrive is a value the client made up. The client's own copy
  // (OnBeforeChildProcessLaunch) is pinned exactly by the in-process test.
  struct Case {
    const wchar_t* folder;
    const wchar_t* switch_text;
    std::vector<std::vector<std::string>> allowed;  // the engine's "--gchannel..." arguments
  } cases[] = {
      {L"channel-abc", L"--gchannel=abc", {{"--gchannel=abc"}}},
      {L"channel-none", L"", {{}}},
      {L"channel-empty", L"--gchannel=", {{}, {"--gchannel"}, {"--gchannel="}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.folder);
    ClientRun run(c.folder);
    ASSERT_TRUE(run.Start(L"ignore-update " + std::wstring(c.switch_text) + L" " +
                          HostRule(server_.port())));
    ASSERT_TRUE(server_.WaitForReportStartingWith("main|", 60s));
    const std::string marker = "client-e2e/" + korvac::WideToUtf8(c.folder) + "/";
    // Listing /proc races with processes that come and go; look again a while.
    auto engines = EngineCommandLines(marker);
    for (int i = 0; i < 100 && engines.empty(); ++i) {
      std::this_thread::sleep_for(100ms);
      engines = EngineCommandLines(marker);
    }
    ASSERT_FALSE(engines.empty()) << "no engine process for " << marker << "; engines: " << [] {
      std::string all;
      for (const auto& arguments : EngineCommandLines("")) {
        for (const std::string& a : arguments) all += a + " ";
        all += "\n";
      }
      return all;
    }();
    for (const std::vector<std::string>& arguments : engines) {
      std::vector<std::string> channel;
      for (const std::string& a : arguments) {
        if (a.rfind("--gchannel", 0) == 0) channel.push_back(a);
      }
      EXPECT_NE(std::find(c.allowed.begin(), c.allowed.end(), channel), c.allowed.end())
          << (channel.empty() ? std::string("none") : channel.front());
    }
    EXPECT_EQ(run.CloseAndWait(30s), std::optional<DWORD>(0));
  }
}

}  // namespace
}  // namespace korvac_test
