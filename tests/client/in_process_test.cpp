// The client's application object and handler, run over the runtime by a
// test program that can reach into the browser side:
// - "func_back" sent with SendProcessMessage(PID_RENDERER, ...), as a future
//   component of the product would, reaches the page;
// - the window's icons, which Wine lets only this process read back;
// - the "gchannel" copy onto a child's command line;
// - the error page of a failed load, read through ExecuteJavaScript (the
//   page is a document of its own origin that the front end cannot reach).
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <optional>
#include <chrono>
#include <thread>
#include <vector>

#include "client/cef_browser_app.h"
#include "client/cef_handle.h"
#include "client_run.h"
#include "e2e_support.h"
#include "include/cef_app.h"
#include "include/cef_browser.h"
#include "include/cef_command_line.h"
#include "include/cef_process_message.h"
#include "include/cef_task.h"
#include "include/wrapper/cef_closure_task.h"
#include "tests/support/loopback_server.h"

namespace korvac_test {
namespace {

using namespace std::chrono_literals;

// The client's handler, remembering the first browser and the icons its
// window got. (Wine answers WM_GETICON only inside the window's own process,
// so this is where the icon can be read back.)
class RecordingHandle : public cefHandle {
 public:
  void OnAfterCreated(CefRefPtr<CefBrowser> browser) override {
    cefHandle::OnAfterCreated(browser);
    if (first_) return;
    first_ = browser;
    const HWND window = browser->GetHost()->GetWindowHandle();
    big_icon_ = reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, ICON_BIG, 0));
    small_icon_ = reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, ICON_SMALL, 0));
  }
  // Texts the pages sent with cefBrowserCallback, then the client's own
  // handling of them.
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefProcessId source_process,
                                CefRefPtr<CefProcessMessage> message) override {
    if (message->GetName() == CefString("msg_from_render") &&
        message->GetArgumentList()->GetSize() > 0) {
      std::lock_guard<std::mutex> lock(mutex_);
      callbacks_.push_back(message->GetArgumentList()->GetString(0).ToString());
    }
    return cefHandle::OnProcessMessageReceived(browser, source_process, message);
  }
  std::optional<std::string> WaitForCallback(const std::string& prefix,
                                             std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const std::string& text : callbacks_) {
          if (text.rfind(prefix, 0) == 0) return text;
        }
      }
      if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
      std::this_thread::sleep_for(50ms);
    }
  }

  CefRefPtr<CefBrowser> first() const { return first_; }
  HICON big_icon() const { return big_icon_; }
  HICON small_icon() const { return small_icon_; }

 private:
  CefRefPtr<CefBrowser> first_;
  HICON big_icon_ = nullptr;
  HICON small_icon_ = nullptr;
  std::mutex mutex_;
  std::vector<std::string> callbacks_;
};

// The client's application object, opening the test page instead of the
// front end.
class TestPageApp : public cefBrowserApp {
 public:
  TestPageApp(std::string url, CefRefPtr<RecordingHandle> handler)
      : url_(std::move(url)), handler_(handler) {}
  // As if the client had been started with "--gchannel=xyz".
  void OnBeforeCommandLineProcessing(const CefString& process_type,
                                     CefRefPtr<CefCommandLine> command_line) override {
    cefBrowserApp::OnBeforeCommandLineProcessing(process_type, command_line);
    command_line->AppendSwitchWithValue("gchannel", "xyz");
  }
  void OnContextInitialized() override {
    CefWindowInfo window;
    window.style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
    window.x = window.y = 0;
    window.width = 800;
    window.height = 600;
    CefBrowserSettings settings;
    CefBrowserHost::CreateBrowser(window, handler_, url_, settings, nullptr);
  }

 private:
  std::string url_;
  CefRefPtr<RecordingHandle> handler_;
};

// Sends one message from the browser side, on the UI thread.
void SendToRenderer(CefRefPtr<RecordingHandle> handler, const std::string& name,
                    const std::vector<std::wstring>& entries) {
  CefPostTask(TID_UI, CefCreateClosureTask([handler, name, entries] {
                CefRefPtr<CefBrowser> browser = handler->first();
                if (!browser) return;
                CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(name);
                for (size_t i = 0; i < entries.size(); ++i) {
                  message->GetArgumentList()->SetString(i, entries[i]);
                }
                browser->SendProcessMessage(PID_RENDERER, message);
              }));
}

void RunOnUi(std::function<void()> run) {
  CefPostTask(TID_UI, CefCreateClosureTask(std::move(run)));
}

// Loads the address into the main frame and returns what the frame shows
// once the error page is in: its body markup and text, as the
// frame's own script reads them and hands them over through the bridge.
std::string ShownAfterFailure(CefRefPtr<RecordingHandle> handler, const std::string& address,
                              const std::string& tag) {
  RunOnUi([handler, address] { handler->first()->GetMainFrame()->LoadURL(address); });
  const std::string script =
      "(function () { var b = document.body; if (!b || b.textContent.indexOf('Failed') < 0) return;"
      "cefBrowserCallback('" +
      tag +
      "|html=' + b.innerHTML +"
      "'|text=' + b.textContent); })();";
  for (int attempt = 0; attempt < 60; ++attempt) {
    RunOnUi([handler, script] {
      CefRefPtr<CefFrame> frame = handler->first()->GetMainFrame();
      if (frame) frame->ExecuteJavaScript(script, frame->GetURL(), 0);
    });
    if (const auto shown = handler->WaitForCallback(tag + "|", 1s)) return *shown;
  }
  return "nothing shown";
}

// What one run of the client's objects over the runtime showed, by
// behaviour: the engine starts once for all of them, and each test below
// reads its own part.
struct SessionResults {
  bool ran = false;  // CEF started and the driver finished
  std::vector<std::string> func_back;
  std::vector<std::string> channel;
  std::vector<std::string> error_page;
  HICON big_icon = nullptr;
  HICON small_icon = nullptr;
  std::string log;
};

SessionResults RunSession() {
  SessionResults results;
  LoopbackServer server;
  server.SetPage("/", PageFile("func-back.html"));
  server.SetPage("/func-back-frame.html", PageFile("func-back-frame.html"));
  server.SetPage("/agent.js", PageFile("agent.js"), "text/javascript");
  server.SetDropped("/dropped");

  const std::wstring cache = BinFolder() + L"func-back-cache";
  RemoveTree(cache);
  CefRefPtr<RecordingHandle> handler(new RecordingHandle);
  CefRefPtr<TestPageApp> app(
      new TestPageApp("http://127.0.0.1:" + std::to_string(server.port()) + "/", handler));
  CefMainArgs args(GetModuleHandleW(nullptr));
  CefSettings settings;
  settings.no_sandbox = 1;
  CefString(&settings.cache_path) = cache;
  CefString(&settings.log_file) = cache + L"\\log.txt";
  settings.log_severity = LOGSEVERITY_WARNING;
  if (!CefInitialize(args, settings, app, nullptr)) return results;

  std::atomic<bool> driver_done{false};
  std::thread driver([&] {
    auto expect_report = [&](const std::string& wanted) {
      if (!server.WaitForReport([&](const std::string& r) { return r == wanted; }, 30s)) {
        results.func_back.push_back("no report " + wanted);
      }
    };
    if (!server.WaitForReportStartingWith("func-back-ready", 60s)) {
      for (auto* part : {&results.func_back, &results.channel, &results.error_page})
        part->push_back("the test page did not load");
    } else {
      // Quotes, backslashes and line breaks arrive as they were sent; none
      // of them ends the literal and runs code of its own.
      SendToRenderer(handler, "func_back",
                     {L"got", L"a", L"it's", L"say \"hi\"", L"back\\slash\\", L"two\nlines",
                      L"');report('injected');('", L"中文"});
      expect_report(
          "got|[\"a\",\"it's\",\"say \\\"hi\\\"\",\"back\\\\slash\\\\\",\"two\\nlines\","
          "\"');report('injected');('\",\"中文\"]");
      // The callee alone still receives one empty string; empty arguments keep
      // their place.
      SendToRenderer(handler, "func_back", {L"got"});
      expect_report("got|[\"\"]");
      SendToRenderer(handler, "func_back", {L"got", L"x", L"", L"z"});
      expect_report("got|[\"x\",\"\",\"z\"]");
      // The callee is source text, used as given.
      SendToRenderer(handler, "func_back",
                     {L"(function () { report('as-given|' + arguments.length); })"});
      expect_report("as-given|1");

      // Nothing runs for: no entries, an empty callee, another message name,
      // or a callee that only a sub-frame defines. A last message that does
      // run shows that the earlier ones were handled before it.
      const size_t before = server.Reports().size();
      SendToRenderer(handler, "func_back", {});
      SendToRenderer(handler, "func_back", {L"", L"got"});
      SendToRenderer(handler, "Func_back", {L"got", L"wrong name"});
      SendToRenderer(handler, "func_back", {L"frameOnly"});
      SendToRenderer(handler, "func_back", {L"got", L"last"});
      expect_report("got|[\"last\"]");
      const std::vector<std::string> reports = server.Reports();
      for (size_t i = before; i < reports.size(); ++i) {
        if (reports[i] != "got|[\"last\"]") results.func_back.push_back("unexpected report " + reports[i]);
      }
      for (const std::string& r : reports) {
        if (r.find("injected") == 0) results.func_back.push_back("an argument ran as code");
      }

      // The channel is copied to a child's command line only with a value.
      std::promise<std::string> copied;
      RunOnUi([&copied, app] {
        std::string seen;
        CefRefPtr<CefCommandLine> global = CefCommandLine::GetGlobalCommandLine();
        seen += "global=" + global->GetSwitchValue("gchannel").ToString();
        for (const char* value : {"xyz", ""}) {
          global->AppendSwitchWithValue("gchannel", value);
          CefRefPtr<CefCommandLine> child = CefCommandLine::CreateCommandLine();
          child->InitFromString("engine --type=renderer");
          app->OnBeforeChildProcessLaunch(child);
          seen += std::string("|") + (child->HasSwitch("gchannel") ? "child=" : "none") +
                  child->GetSwitchValue("gchannel").ToString();
        }
        global->AppendSwitchWithValue("gchannel", "xyz");
        copied.set_value(seen);
      });
      const std::string channel_copies = copied.get_future().get();
      if (channel_copies != "global=xyz|child=xyz|none") {
        results.channel.push_back("gchannel copies: " + channel_copies);
      }

      // A failed load shows the error page, the address and the error text
      // escaped as HTML. Nothing listens on the port; the query holds an
      // entity that would turn into markup if the address were not escaped.
      const std::string closed = "127.0.0.1:" + std::to_string(korvac::test::UnusedLoopbackPort());
      const std::string refused =
          ShownAfterFailure(handler, "http://" + closed + "/x?a=1&lt;b>2", "refused");
      const std::string refused_expected =
          "refused|html=<h2>Failed to load URL http://" + closed +
          "/x?a=1&amp;lt;b%3E2 with error net::ERR_CONNECTION_REFUSED (-102).</h2>"
          "|text=Failed to load URL http://" +
          closed + "/x?a=1&lt;b%3E2 with error net::ERR_CONNECTION_REFUSED (-102).";
      if (refused != refused_expected) results.error_page.push_back("error page: " + refused);
      // A server that closes without answering.
      const std::string dropped_url =
          "http://127.0.0.1:" + std::to_string(server.port()) + "/dropped?q=&amp;";
      const std::string dropped = ShownAfterFailure(handler, dropped_url, "dropped");
      const std::string dropped_expected =
          "dropped|html=<h2>Failed to load URL " + dropped_url.substr(0, dropped_url.size() - 5) +
          "&amp;amp; with error net::ERR_EMPTY_RESPONSE (-324).</h2>|text=Failed to load URL " +
          dropped_url + " with error net::ERR_EMPTY_RESPONSE (-324).";
      if (dropped != dropped_expected) results.error_page.push_back("error page: " + dropped);
    }
    handler->CloseEveryBrowser(true);  // from this thread: moves itself to the UI thread
    // Should no browser have opened, nothing would end the loop.
    CefPostDelayedTask(TID_UI, CefCreateClosureTask([] { CefQuitMessageLoop(); }), 30000);
    driver_done = true;
  });

  CefRunMessageLoop();
  driver.join();
  CefShutdown();
  results.ran = driver_done;
  results.big_icon = handler->big_icon();
  results.small_icon = handler->small_icon();
  results.log = ReadFileText(cache + L"\\log.txt");
  return results;
}

const SessionResults& Session() {
  static const SessionResults results = RunSession();
  return results;
}

TEST(ClientInProcessTest, FuncBackFromTheBrowserSideReachesThePageAsData) {
  ASSERT_TRUE(Session().ran) << "the client's objects did not run over the runtime";
  for (const std::string& failure : Session().func_back) ADD_FAILURE() << failure;
  // The browser side logs each script it runs.
  EXPECT_NE(Session().log.find("func_back:got('x','','z');"), std::string::npos) << Session().log;
  EXPECT_EQ(Session().log.find("func_back:('got');"), std::string::npos) << Session().log;
}

TEST(ClientInProcessTest, TheWindowCarriesTheProgramsIcon) {
  ASSERT_TRUE(Session().ran) << "the client's objects did not run over the runtime";
  // Icon 100 of the executable (this program carries the client's resources).
  const HICON icon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(100));
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(Session().big_icon, icon);
  EXPECT_EQ(Session().small_icon, icon);
}

TEST(ClientInProcessTest, TheChannelIsCopiedToAChildOnlyWithAValue) {
  ASSERT_TRUE(Session().ran) << "the client's objects did not run over the runtime";
  for (const std::string& failure : Session().channel) ADD_FAILURE() << failure;
}

TEST(ClientInProcessTest, AFailedLoadShowsTheErrorPageEscaped) {
  ASSERT_TRUE(Session().ran) << "the client's objects did not run over the runtime";
  for (const std::string& failure : Session().error_page) ADD_FAILURE() << failure;
}

}  // namespace
}  // namespace korvac_test
