// A page that turns against the client: popups that try to leave for local
// programs and URL handlers instead of the default web browser, from the top
// frame and from a frame of another site, without a click; and popups whose
// size no window can have.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "client_run.h"
#include "common/text.h"
#include "e2e_support.h"
#include "tests/support/loopback_server.h"

namespace korvac_test {
namespace {

using namespace std::chrono_literals;

class ClientHostilePageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.SetPage("/", PageFile("bridge.html"));
    server_.SetPage("/frame.html", PageFile("frame.html"));
    server_.SetPage("/popup.html", PageFile("popup.html"));
    server_.SetPage("/opener.html", PageFile("opener.html"));
    server_.SetPage("/agent.js", PageFile("agent.js"), "text/javascript");
    server_.SetFallback(PageFile("popup.html"));
  }

  std::string Eval(const std::string& script) {
    return server_.Eval(script, 30s).value_or("timeout");
  }

  // window.open from the top frame's own script, with no user gesture.
  void OpenFromTopFrame(const std::string& url) {
    EXPECT_EQ(Eval("window.open('" + url + "'); 'sent'"), "ok:sent") << url;
  }

  // window.open from a frame of another site (the loopback address by its
  // number, where the top frame is the front end's host), also without a
  // click; returns once that frame has called it.
  void OpenFromForeignFrame(const std::string& url) {
    const std::string frame = "http://127.0.0.1:" + std::to_string(server_.port()) +
                              "/opener.html#' + encodeURIComponent('" + url + "')";
    EXPECT_EQ(Eval("var f = document.createElement('iframe'); f.src = '" + frame +
                   "; document.body.appendChild(f); 'added'"),
              "ok:added")
        << url;
    EXPECT_TRUE(server_.WaitForReportStartingWith("opener|" + url + "|", 30s)) << url;
  }

  LoopbackServer server_;
};

TEST_F(ClientHostilePageTest, OnlyWebAddressesLeaveForTheDefaultBrowser) {
  // A program of the prefix that records it was started, where a page names
  // it; and the same recorder as the default web browser and as the handler
  // of two URL schemes that start programs on Windows.
  const std::wstring program = L"C:\\korvac-hostile.exe";
  ASSERT_TRUE(CopyFileW((BinFolder() + L"korvac_test_recorder.exe").c_str(), program.c_str(),
                        FALSE));
  ClientRun run(L"hostile-links");
  DefaultBrowserRecorder started(run.folder() + L"started.txt",
                                 {L"http", L"https", L"search-ms", L"ms-settings"});
  ASSERT_TRUE(run.Start(L"ignore-update " + HostRule(server_.port())));
  ASSERT_TRUE(server_.WaitForReportStartingWith("main|", 60s));
  ASSERT_EQ(run.WaitForWindows(1, 10s).size(), 1u);

  const char* hostile[] = {
      "c:/korvac-hostile.exeis_korvac=0",          // a program by its path
      "file:///c:/korvac-hostile.exeis_korvac=0",  // the same as a file address
      "search-ms:query=korvaria&is_korvac=0",      // registered handlers
      "ms-settings:privacy?is_korvac=0",
  };
  for (const char* url : hostile) {
    SCOPED_TRACE(url);
    OpenFromTopFrame(url);
    OpenFromForeignFrame(url);
  }
  // Web addresses still go, from either frame, also without a click. They
  // come last: once they are recorded, anything started before them would
  // be too.
  OpenFromTopFrame("http://korvaria.halvorn.cn/top?is_korvac=0");
  OpenFromForeignFrame("https://korvaria.halvorn.cn/frame?is_korvac=0");
  std::vector<std::string> records = started.WaitForRecords(2, 30s);
  std::this_thread::sleep_for(3s);
  records = started.Recorded();
  ASSERT_EQ(records.size(), 2u) << [&] {
    std::string all;
    for (const std::string& r : records) all += r + "\n";
    return all;
  }();
  std::sort(records.begin(), records.end());
  EXPECT_EQ(records[0], "show=3 \"" + korvac::WideToUtf8(BinFolder()) +
                            "korvac_test_recorder.exe\" \"http://korvaria.halvorn.cn/top?\"");
  EXPECT_EQ(records[1], "show=3 \"" + korvac::WideToUtf8(BinFolder()) +
                            "korvac_test_recorder.exe\" \"https://korvaria.halvorn.cn/frame?\"");

  // Dropped, not opened in the client either; and the log says so.
  EXPECT_EQ(run.Windows().size(), 1u);
  const std::string log = ReadFileText(run.folder() + L"browserCache\\Korvac_log.txt");
  for (const char* cut : {"c:/korvac-hostile.exe", "search-ms:query=korvaria&"}) {
    EXPECT_NE(log.find(cut), std::string::npos) << cut << " is not in the log:\n" << log;
  }
  EXPECT_EQ(run.CloseAndWait(30s), std::optional<DWORD>(0));
  DeleteFileW(program.c_str());
}

TEST_F(ClientHostilePageTest, APopupOfAbsurdSizeOpensAtTheRuntimesOwnSize) {
  ClientRun run(L"hostile-size");
  ASSERT_TRUE(run.Start(L"ignore-update " + HostRule(server_.port())));
  ASSERT_TRUE(server_.WaitForReportStartingWith("main|", 60s));
  ASSERT_EQ(run.WaitForWindows(1, 10s).size(), 1u);

  // The size the runtime gives a popup whose address names none.
  std::vector<HWND> before = run.Windows();
  OpenFromTopFrame("/popup.html?plain");
  const HWND plain = run.WaitForNewWindow(before, 30s);
  ASSERT_NE(plain, nullptr);
  RECT reference{};
  GetWindowRect(plain, &reference);
  run.CloseWindow(plain);

  // A hundred thousand digits: a parser that recursed per digit took the
  // whole client down with its stack.
  const char* absurd[] = {
      "'/popup.html?width=' + '9'.repeat(100000) + '&height=600'",
      "'/popup.html?width=800&height=' + '1'.repeat(100000)",
      "'/popup.html?width=' + '0'.repeat(100000) + '800&height=600'",
  };
  for (const char* url : absurd) {
    SCOPED_TRACE(url);
    before = run.Windows();
    EXPECT_EQ(Eval(std::string("window.open(") + url + "); 'sent'"), "ok:sent");
    const HWND popup = run.WaitForNewWindow(before, 30s);
    ASSERT_TRUE(run.Running()) << "the client died";
    ASSERT_NE(popup, nullptr);
    RECT rect{};
    GetWindowRect(popup, &rect);
    EXPECT_EQ(rect.right - rect.left, reference.right - reference.left);
    EXPECT_EQ(rect.bottom - rect.top, reference.bottom - reference.top);
    run.CloseWindow(popup);
  }
  EXPECT_EQ(run.CloseAndWait(30s), std::optional<DWORD>(0));
}

}  // namespace
}  // namespace korvac_test
