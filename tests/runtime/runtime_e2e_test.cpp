// End-to-end scenarios of the runtime: a test client drives the real engine
// under Wine against pages of a loopback server.
#include <gtest/gtest.h>

#include <fstream>

#include "test_client.h"
#include "test_server.h"

namespace korvac::test {
namespace {

TestServer* g_server = nullptr;
CefRefPtr<TestApp> g_app;
std::wstring g_profile;

std::string Url(const std::string& path) {
  return "http://korvac.test:" + std::to_string(g_server->port()) + path;
}

class RuntimeEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    g_server = new TestServer();
    ASSERT_TRUE(g_server->Start());
    g_app = new TestApp(g_server->port());
    g_profile = TestProfile(L"e2e");
    CefMainArgs args(GetModuleHandleW(nullptr));
    ASSERT_EQ(CefExecuteProcess(args, g_app.get(), nullptr), -1);
    ASSERT_TRUE(CefInitialize(args, TestSettings(g_profile), g_app.get(), nullptr));
    ASSERT_TRUE(RunUntil([] { return g_app->context_initialized; }, 5000));
  }
  void TearDown() override {
    CefShutdown();
    g_app = nullptr;
    delete g_server;
  }
};

const auto* g_env = ::testing::AddGlobalTestEnvironment(new RuntimeEnvironment);

class RuntimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Record().Clear();
    handler_ = new TestHandler();
  }
  void TearDown() override { CloseAll(handler_); }
  bool WaitReport(const std::string& key, DWORD ms = 15000) {
    return RunUntil([&] { return Record().HasReport(key); }, ms);
  }
  CefRefPtr<TestHandler> handler_;
};

TEST_F(RuntimeTest, EngineCommandLineCarriesTheClientsSwitches) {
  // OnBeforeChildProcessLaunch saw the engine's line: the process's own
  // switches passed on, the runtime's own switch kept back.
  const std::string& line = g_app->engine_command_line;
  EXPECT_NE(line.find("--process-per-site"), std::string::npos) << line;
  EXPECT_NE(line.find("--host-resolver-rules="), std::string::npos) << line;
  EXPECT_NE(line.find("--lang=zh-CN"), std::string::npos) << line;
  EXPECT_EQ(line.find("--single-process"), std::string::npos) << line;
  EXPECT_TRUE(Record().HasEvent("context-initialized:ui") || g_app->context_initialized);
}

TEST_F(RuntimeTest, BridgeIsDefinedBeforeThePagesFirstScriptInEveryFrame) {
  g_server->SetHtml("/frames", R"(<html><head><script>
    report('main', typeof window.say_yes + '|' + window.say_yes + '|' + cefBrowserVersion() + '|' +
           typeof cefBrowserVersion() + '|' + cefBrowserVersion.name);
  </script></head><body><iframe src="/child"></iframe>
  <iframe srcdoc="<script>report('srcdoc', typeof say_yes + '|' + cefBrowserVersion())</script>"></iframe></body></html>)");
  g_server->SetHtml("/child",
                    R"(<script>report('child', typeof window.say_yes + '|' + window.say_yes + '|' +
    cefBrowserVersion() + '|' + (window !== window.top))</script>)");
  ASSERT_TRUE(OpenBrowser(handler_, Url("/frames")));
  ASSERT_TRUE(WaitReport("main"));
  EXPECT_EQ(Record().LastReport("main"), "string|say yes|101|number|channel");
  ASSERT_TRUE(WaitReport("child"));
  EXPECT_EQ(Record().LastReport("child"), "string|say yes|101|true");
  ASSERT_TRUE(WaitReport("srcdoc"));
  EXPECT_EQ(Record().LastReport("srcdoc"), "string|101");
  EXPECT_FALSE(Record().HasEvent("execute-off-renderer-thread"));
}

}  // namespace
}  // namespace korvac::test
