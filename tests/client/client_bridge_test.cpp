// The page bridge as the front end sees it in the real client, and the
// page's request to close the client.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "client_run.h"
#include "e2e_support.h"
#include "tests/support/loopback_server.h"

namespace korvac_test {
namespace {

using namespace std::chrono_literals;

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.rfind(prefix, 0) == 0;
}

size_t CountStartingWith(const std::vector<std::string>& reports, const std::string& prefix) {
  return std::count_if(reports.begin(), reports.end(),
                       [&](const std::string& r) { return StartsWith(r, prefix); });
}

class ClientBridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.SetPage("/", PageFile("bridge.html"));
    server_.SetPage("/frame.html", PageFile("frame.html"));
    server_.SetPage("/second.html", PageFile("second.html"));
    server_.SetPage("/popup.html", PageFile("popup.html"));
    server_.SetPage("/agent.js", PageFile("agent.js"), "text/javascript");
  }

  // Waits until count reports start with prefix; returns the last of them.
  std::string WaitForNth(const std::string& prefix, size_t count) {
    std::string last;
    server_.WaitForReports(
        [&](const std::vector<std::string>& reports) {
          if (CountStartingWith(reports, prefix) < count) return false;
          for (const std::string& r : reports) {
            if (StartsWith(r, prefix)) last = r;
          }
          return true;
        },
        60s);
    return last;
  }

  std::string Eval(const std::string& script) {
    return server_.Eval(script, 30s).value_or("timeout");
  }

  LoopbackServer server_;
};

TEST_F(ClientBridgeTest, EveryContextGetsTheBridgeAgainAfterReloadAndNavigation) {
  ClientRun run(L"bridge");
  ASSERT_TRUE(run.Start(L"ignore-update " + HostRule(server_.port())));

  // The first document and its iframe, before any page script ran.
  const std::string main_prefix = "main|/|first=function,string|";
  EXPECT_EQ(WaitForNth("main|", 1), main_prefix + kBridgeAsSeen);
  EXPECT_EQ(WaitForNth("frame|", 1),
            std::string("frame|/frame.html|first=function,string|") + kBridgeAsSeen);

  // A page may overwrite or delete the properties; its values stay until the
  // next context.
  EXPECT_EQ(Eval("window.cefBrowserVersion = null; delete window.say_yes;"
                 "String(window.cefBrowserVersion) + ',' + typeof window.say_yes"),
            "ok:null,undefined");
  EXPECT_EQ(Eval("String(window.cefBrowserVersion) + ',' + typeof window.say_yes"),
            "ok:null,undefined");

  // The reload bypasses the cache and gives the new document a new bridge.
  const size_t requests_before = server_.Requests().size();
  EXPECT_EQ(Eval("String(cefBrowserReload())"), "ok:undefined");
  EXPECT_EQ(WaitForNth("main|", 2), main_prefix + kBridgeAsSeen);
  EXPECT_EQ(WaitForNth("frame|", 2),
            std::string("frame|/frame.html|first=function,string|") + kBridgeAsSeen);
  const std::vector<Request> requests = server_.Requests();
  bool reload_bypassed_cache = false;
  for (size_t i = requests_before; i < requests.size(); ++i) {
    const Request& r = requests[i];
    if (r.method != "GET" || r.path != "/") continue;
    const auto cache = r.headers.find("cache-control");
    const auto pragma = r.headers.find("pragma");
    reload_bypassed_cache = (cache != r.headers.end() && cache->second == "no-cache") ||
                            (pragma != r.headers.end() && pragma->second == "no-cache");
  }
  EXPECT_TRUE(reload_bypassed_cache) << "the reload did not ask to bypass the cache";

  // After a navigation the new document and its frame have the bridge too.
  Eval("setTimeout(function () { location.href = '/second.html'; }, 0); 'going'");
  EXPECT_EQ(WaitForNth("second|", 1), std::string("second|/second.html|") + kBridgeAsSeen);
  EXPECT_EQ(WaitForNth("frame|", 3),
            std::string("frame|/frame.html|first=function,string|") + kBridgeAsSeen);

  EXPECT_EQ(run.CloseAndWait(30s), std::optional<DWORD>(0));
}

TEST_F(ClientBridgeTest, OnlyTheExactCloseBrowserTextClosesEveryWindow) {
  ClientRun run(L"close-browser");
  ASSERT_TRUE(run.Start(L"ignore-update " + HostRule(server_.port())));
  ASSERT_TRUE(server_.WaitForReportStartingWith("main|", 60s));

  // A second window of the client, so "every window" means more than one.
  const std::vector<HWND> main_window = run.WaitForWindows(1, 10s);
  ASSERT_EQ(main_window.size(), 1u);
  EXPECT_EQ(Eval("armPopup('/popup.html?width=400&height=300')"), "ok:armed");
  ClickAt(main_window[0], 40, 40);
  ASSERT_EQ(run.WaitForWindows(2, 30s).size(), 2u);

  // Near misses do nothing: other letter case, blanks, no or two arguments,
  // a number.
  EXPECT_EQ(Eval("cefBrowserCallback('closebrowser'); cefBrowserCallback('CloseBrowser');"
                 "cefBrowserCallback('closeBrowser '); cefBrowserCallback(' closeBrowser');"
                 "cefBrowserCallback(); cefBrowserCallback('closeBrowser', 'closeBrowser');"
                 "cefBrowserCallback(5); cefBrowserCallback('close'); 'sent'"),
            "ok:sent");
  std::this_thread::sleep_for(3s);  // the messages travel asynchronously
  EXPECT_TRUE(run.Running());
  EXPECT_EQ(run.Windows().size(), 2u);
  EXPECT_EQ(Eval("'still here'"), "ok:still here");

  // The exact text closes the popup and the main window; the client exits 0.
  Eval("cefBrowserCallback('closeBrowser'); 'sent'");
  EXPECT_EQ(run.WaitForExit(60s), std::optional<DWORD>(0))
      << run.Windows().size() << " windows left";
}

}  // namespace
}  // namespace korvac_test
