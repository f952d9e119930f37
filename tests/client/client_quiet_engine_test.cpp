// The engine asks nothing of the network on its own: with every host name
// mapped to the test's loopback server, the requests of a client run are the
// page's own, and no connection of any other kind (TLS, raw bytes) arrives.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "client_run.h"
#include "common/text.h"
#include "e2e_support.h"
#include "engine_command_line.h"
#include "tests/support/loopback_server.h"

namespace korvac_test {
namespace {

using namespace std::chrono_literals;

// How long the run is watched after the page has come up. Before the engine
// was made quiet, its background requests came under Wine within this time:
// component updates and the account list at once, network time within a few
// seconds, the optimization guide after about ten.
constexpr auto kWatch = 25s;

std::string Describe(const Request& request) {
  const auto host = request.headers.find("host");
  return request.method + " " + (host == request.headers.end() ? "" : host->second) +
         request.target;
}

bool PageOwn(const Request& request) {
  const auto host = request.headers.find("host");
  return host != request.headers.end() && host->second == kFrontEndHost;
}

TEST(ClientQuietEngineTest, OnlyThePageReachesTheNetwork) {
  LoopbackServer server;
  server.SetPage("/", PageFile("bridge.html"));
  server.SetPage("/frame.html", PageFile("frame.html"));
  server.SetPage("/agent.js", PageFile("agent.js"), "text/javascript");
  ClientRun run(L"quiet-engine");
  // Every host name, not only the front end's, goes to the server; the
  // client's own feature list must reach the engine beside the runtime's.
  ASSERT_TRUE(run.Start(L"ignore-update --disable-features=KorvacTestFeature "
                        L"--host-resolver-rules=\"MAP * 127.0.0.1:" +
                        std::to_wstring(server.port()) + L"\""));
  ASSERT_TRUE(server.WaitForReportStartingWith("main|", 60s));

  // Waits on the server's log: the first request that is not the page's own
  // ends the wait early.
  const std::optional<Request> foreign =
      server.WaitForRequest([](const Request& r) { return !PageOwn(r); }, kWatch);
  std::string log;
  for (const Request& request : server.Requests()) log += "  " + Describe(request) + "\n";
  for (const std::string& other : server.OtherConnections()) log += "  connection: " + other + "\n";
  EXPECT_FALSE(foreign) << "a request of the engine's own: " << Describe(*foreign) << "\nlog:\n"
                        << log;
  EXPECT_TRUE(server.OtherConnections().empty()) << "log:\n" << log;

  const auto engines = EngineCommandLines("client-e2e/quiet-engine/");
  ASSERT_FALSE(engines.empty());
  for (const std::vector<std::string>& arguments : engines) {
    std::vector<std::string> lists;
    for (const std::string& a : arguments)
      if (a.rfind("--disable-features=", 0) == 0) lists.push_back(a);
    ASSERT_EQ(lists.size(), 1u) << "one list, the runtime's and the client's together";
    EXPECT_NE(lists[0].find("KorvacTestFeature"), std::string::npos) << lists[0];
    EXPECT_NE(lists[0].find("site-per-process"), std::string::npos) << lists[0];
  }
  EXPECT_EQ(run.CloseAndWait(30s), std::optional<DWORD>(0));
}

}  // namespace
}  // namespace korvac_test
