// End-to-end scenarios of the runtime: a test client drives the real engine
// under Wine against pages of a loopback server.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "include/wrapper/cef_closure_task.h"
#include "test_client.h"
#include "tests/support/loopback_server.h"
#include "tests/support/screen_pictures.h"

namespace korvac::test {
namespace {

// One server for the whole run. Every test registers its pages on it, and Url builds addresses
// from its port.
std::unique_ptr<LoopbackServer> g_server;
// The application handed to CEF in SetUp; tests read what it recorded, such as
// engine_command_line.
CefRefPtr<TestApp> g_app;
// The profile from TestProfile(L"e2e"), used in the settings and as the folder downloads are saved
// to.
std::wstring g_profile;

std::string Url(const std::string& path) {
  return "http://korvac.test:" + std::to_string(g_server->port()) + path;
}

// Brings CEF up once before all tests and down once after them, so every test shares this engine,
// server and profile.
class RuntimeEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    g_server = std::make_unique<LoopbackServer>();
    ASSERT_NE(g_server->port(), 0);
    g_app = new TestApp(g_server->port());
    g_profile = TestProfile(L"e2e");
    CefMainArgs args(GetModuleHandleW(nullptr));
    // CefExecuteProcess returns -1 in the browser process, which must go on to CefInitialize; any
    // other value means this process was started as a subprocess.
    ASSERT_EQ(CefExecuteProcess(args, g_app.get(), nullptr), -1);
    ASSERT_TRUE(CefInitialize(args, TestSettings(g_profile), g_app.get(), nullptr));
    // SetUp returns only after the app reports its context initialized, within 5 seconds.
    ASSERT_TRUE(RunUntil([] { return g_app->context_initialized; }, 5000));
  }
  void TearDown() override {
    // CEF is shut down before the app and the server are released.
    CefShutdown();
    g_app = nullptr;
    g_server.reset();
  }
};

// Registered during static initialization, before the tests run; gtest owns and deletes the
// environment.
const auto* g_env = ::testing::AddGlobalTestEnvironment(new RuntimeEnvironment);

class RuntimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Earlier tests' reports are cleared so they cannot satisfy this test's waits.
    Record().Clear();
    handler_ = new TestHandler();
  }
  void TearDown() override { CloseAll(handler_); }
  // Runs the loop through RunUntil until a report under key exists or ms pass, 15 seconds by
  // default.
  bool WaitReport(const std::string& key, DWORD ms = 15000) {
    return RunUntil([&] { return Record().HasReport(key); }, ms);
  }
  CefRefPtr<TestHandler> handler_;
};

TEST_F(RuntimeTest, EngineCommandLineCarriesTheClientsSwitches) {
  // OnBeforeChildProcessLaunch saw the engine's line: the process's own
  // switches passed on, the runtime's own switch kept back.
  const std::string& line = g_app->engine_command_line;
  // Each switch is found as a substring, so any value it carries passes; the whole line is printed
  // on failure.
  EXPECT_NE(line.find("--process-per-site"), std::string::npos) << line;
  EXPECT_NE(line.find("--host-resolver-rules="), std::string::npos) << line;
  EXPECT_NE(line.find("--lang=zh-CN"), std::string::npos) << line;
  EXPECT_NE(line.find("--user-data-dir="), std::string::npos) << line;
  EXPECT_TRUE(Record().HasEvent("context-initialized:ui") || g_app->context_initialized);
}

TEST_F(RuntimeTest, BridgeIsDefinedBeforeThePagesFirstScriptInEveryFrame) {
  // Three frames report from their first inline script: the main page, a child on the same server
  // and a srcdoc frame. Each must already see say_yes and cefBrowserVersion; the main page expects
  // version 101 as a number and the function name "channel".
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
  // The last field is window !== window.top, true only inside the iframe.
  EXPECT_EQ(Record().LastReport("child"), "string|say yes|101|true");
  ASSERT_TRUE(WaitReport("srcdoc"));
  EXPECT_EQ(Record().LastReport("srcdoc"), "string|101");
  // No record may say a bridge handler ran off the renderer thread.
  EXPECT_FALSE(Record().HasEvent("execute-off-renderer-thread"));
}

TEST_F(RuntimeTest, BridgePassesArgumentsAndResultsSynchronously) {
  g_server->SetHtml("/args", R"(<script>
    var r = [];
    r.push(echo('text'), echo(42), echo(-7), add(2, 3, 4), describe('a', 1, 2.5, true, null, undefined, {}, [1]));
    r.push(echo('中文'), typeof echo(1.5), echo() === undefined);
    try { fail(); r.push('no-throw'); } catch (e) { r.push('threw:' + e.message); }
    var desc = Object.getOwnPropertyDescriptor(window, 'say_yes');
    r.push(desc.writable + '/' + desc.enumerable + '/' + desc.configurable);
    var fixed = Object.getOwnPropertyDescriptor(window, 'fixed_marker');
    r.push(fixed.writable);
    window.cefBrowserVersion = null;
    r.push(window.cefBrowserVersion === null);
    report('args', r.join('|'));
  </script>)");
  ASSERT_TRUE(OpenBrowser(handler_, Url("/args")));
  ASSERT_TRUE(WaitReport("args"));
  // add(2, 3, 4) sums all three to 9, describe names each argument's type with doubles at six
  // decimals, and echo() gives undefined. Then fail() throws, say_yes is writable, enumerable and
  // configurable, fixed_marker is not writable, and cefBrowserVersion takes null.
  EXPECT_EQ(Record().LastReport("args"),
            "text|42|-7|9|string:a,int:1,double:2.500000,bool:true,null,undefined,object,array|"
            "中文|number|true|"
            "threw:failed on purpose|true/true/true|false|true");
}

TEST_F(RuntimeTest, APagesContentSecurityPolicyStaysInForceBesideTheBridge) {
  // A page whose policy, in its header or in its head, forbids requests,
  // workers and inline script without its nonce: the bridge still answers
  // synchronously, at first and through its worker later; the page's own
  // inline script and its request to another origin stay refused.
  const std::string policy = "default-src 'none'; script-src 'nonce-k0rv'";
  LoopbackServer::Page foreign;
  foreign.content_type = "text/plain";
  foreign.body = "reached";
  // Every origin is allowed, so only the page's policy, not CORS, can refuse the fetch.
  foreign.extra_headers = "Access-Control-Allow-Origin: *\r\n";
  g_server->Set("/csp-foreign", foreign);
  // The first script has the nonce and makes early calls; the second lacks it and must not run.
  // The third fetches the foreign page on 127.0.0.1. It then repeats add(1, 1) until a call adds
  // no bridge entry to the resource timings, meaning it went through the worker.
  const std::string body = R"(<body><script nonce="k0rv">
    var r = [], seen = {}, tries = 0;
    document.addEventListener('securitypolicyviolation', function (e) { seen[e.effectiveDirective] = 1; });
    r.push(echo('sync'), add(2, 3));
  </script><script>window.inline_ran = true;</script><script nonce="k0rv">
    r.push('inline:' + (window.inline_ran === true));
    function requests() {
      return performance.getEntriesByType('resource').filter(function (e) {
        return e.name.indexOf('__korvac_bridge__') >= 0; }).length;
    }
    fetch(')" + Url("/csp-foreign").replace(0, 18, "http://127.0.0.1") + R"(')
      .then(function () { r.push('fetch:reached'); }, function () { r.push('fetch:refused'); })
      .then(function wait() {
        var before = requests(), sum = add(1, 1);
        if (requests() === before) {
          r.push('worker:' + sum, Object.keys(seen).sort().join(','));
          return report('csp', r.join('|'));
        }
        if (++tries < 1000) return setTimeout(wait, 10);
        report('csp', 'calls never went through the worker');
      });
  </script></body>)";
  struct Case {
    const char* path;
    bool in_header;
  } cases[] = {{"/csp-header", true}, {"/csp-meta", false}};
  // The same body is served once with the policy as a response header and once as a meta tag in
  // its head.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    LoopbackServer::Page page;
    if (c.in_header) {
      page.extra_headers = "Content-Security-Policy: " + policy + "\r\n";
      page.body = "<html><head></head>" + body + "</html>";
    } else {
      page.body = "<html><head><meta http-equiv=\"Content-Security-Policy\" content=\"" + policy +
                  "\"></head>" + body + "</html>";
    }
    g_server->Set(c.path, page);
    // Cleared per case so the second case waits for its own "csp" report.
    Record().Clear();
    CefRefPtr<TestHandler> handler = new TestHandler();
    ASSERT_TRUE(OpenBrowser(handler, Url(c.path)));
    ASSERT_TRUE(WaitReport("csp", 30000));
    // worker:2 is add(1, 1) answered through the worker. The violations, sorted, are connect-src
    // from the fetch and script-src-elem from the script without the nonce.
    EXPECT_EQ(Record().LastReport("csp"),
              "sync|5|inline:false|fetch:refused|worker:2|connect-src,script-src-elem");
    CloseAll(handler);
  }
  // The refused fetch reached no server: /csp-foreign counted no hit.
  EXPECT_EQ(g_server->Hits("/csp-foreign"), 0);
}

TEST_F(RuntimeTest, BridgeCallsMakeNoRequestsOnceTheDocumentHasRunAWhile) {
  // A document's first calls are requests; once the page has let go of the
  // thread for a while, calls stop making them. Long answers, cut into
  // pieces mid-character, come back whole; the page's own worker still runs;
  // shared memory stays out of sight of a page that is not isolated.
  g_server->SetHtml("/later", R"(<script>
    performance.setResourceTimingBufferSize(100000);
    // Calls made as requests; a long call's wait for its answer ("?wait")
    // carries no call.
    function requests() {
      return performance.getEntriesByType('resource').filter(function (e) {
        return e.name.indexOf('__korvac_bridge__') >= 0 && e.name.indexOf('?wait') < 0; }).length;
    }
    var r = [typeof SharedArrayBuffer], tries = 0, mine = '';
    var own = new Worker(URL.createObjectURL(new Blob(['onmessage = function (e) { postMessage(e.data * 2); }'])));
    own.onmessage = function (e) { mine = 'own:' + e.data; };
    own.postMessage(21);
    (function wait() {
      var before = requests();
      add(1, 2);
      if (requests() === before) return setTimeout(later, 0);
      if (++tries < 1000) return setTimeout(wait, 10);
      report('later', 'calls never stopped making requests');
    })();
    function later() {
      var before = requests(), sums = 0, big = '';
      for (var i = 0; i < 500; i++) if (add(i, 1) === i + 1) sums++;
      for (var i = 0; i < 60000; i++) big += 'ab中😀';
      var back = echo(big), args = describe('x', 7, 0.5, false);
      r.push(sums, back === big, back.length, args, requests() - before);
      done();
    }
    function done() {
      if (mine || ++tries > 2000) report('later', r.concat(mine).join('|'));
      else setTimeout(done, 10);
    }
  </script>)");
  ASSERT_TRUE(OpenBrowser(handler_, Url("/later")));
  ASSERT_TRUE(WaitReport("later", 30000));
  // SharedArrayBuffer is undefined and all 500 sums are right. The echo equals big at 300000
  // UTF-16 units, since each 'ab中😀' is five units, the emoji taking two, repeated 60000 times. No
  // new requests are made, and the page's worker turns 21 into 42.
  EXPECT_EQ(Record().LastReport("later"),
            "undefined|500|true|300000|string:x,int:7,double:0.500000,bool:false|0|own:42");
}

TEST_F(RuntimeTest, ALongCallWaitsInHeldRequestsAndGetsItsAnswer) {
  // Once a worker call has been watched for a moment, the page waits for its
  // answer in requests the runtime holds: a handler of 700 ms costs a few of
  // them (each held at most a quarter of a second), not hundreds, and the
  // answer and the calls after it arrive as ever. A wait of a frame with no
  // call open is answered.
  g_server->SetHtml("/long", R"(<script>
    function entries(wait) {
      return performance.getEntriesByType('resource').filter(function (e) {
        return e.name.indexOf('__korvac_bridge__') >= 0 &&
               (e.name.indexOf('?wait') >= 0) === wait; }).length;
    }
    var tries = 0;
    (function ready() {
      var before = entries(false);
      add(1, 2);
      if (entries(false) === before) return setTimeout(run, 0);
      if (++tries < 1000) return setTimeout(ready, 10);
      report('long', 'calls never went through the worker');
    })();
    function run() {
      var calls = entries(false), waits = entries(true);
      var slept = sleep(700);
      waits = entries(true) - waits;
      var sum = add(2, 3);
      var address = performance.getEntriesByType('resource').map(function (e) { return e.name; })
          .filter(function (n) { return n.indexOf('?wait') >= 0; })[0];
      var x = new XMLHttpRequest();
      x.open('POST', address, false);
      x.send('{}');
      report('long', [slept, waits >= 2 && waits <= 10 ? 'few waits' : waits + ' waits', sum,
                      entries(false) - calls, x.status].join('|'));
    }
  </script>)");
  ASSERT_TRUE(OpenBrowser(handler_, Url("/long")));
  ASSERT_TRUE(WaitReport("long", 30000));
  // sleep returns true, 2 to 10 waits pass as few, add(2, 3) is 5, no new call request appears,
  // and the lone wait is answered with status 200.
  EXPECT_EQ(Record().LastReport("long"), "true|few waits|5|0|200");
}

TEST_F(RuntimeTest, AStillPagesPictureNeverHoldsUpItsBridgeCalls) {
  // The page changes, then keeps its thread in bridge calls for seconds, so
  // its picture stops changing while calls are under way: the window's
  // picture of the still page must wait for them, never they for it.
  // Both kinds of call: requests first, then through the document's worker.
  g_server->SetHtml("/busy", R"(<div id=d style="font:40px sans-serif">0</div><script>
    var n = 0, rounds = 0, calls = 0;
    function tick() {
      d.textContent = ++n;
      if (n < 10) return requestAnimationFrame(tick);
      setTimeout(busy, 0);
    }
    function busy() {
      var start = performance.now();
      while (performance.now() - start < 1500) if (add(calls, 1) === calls + 1) calls++;
      d.textContent = 'round ' + ++rounds;
      if (rounds < 4) return setTimeout(function () { requestAnimationFrame(busy); }, 150);
      report('busy', String(calls > 0));
    }
    requestAnimationFrame(tick);
  </script>)");
  CefRefPtr<CefBrowser> browser = OpenBrowser(handler_, Url("/busy"));
  ASSERT_TRUE(browser);
  ASSERT_TRUE(WaitReport("busy", 60000));
  EXPECT_EQ(Record().LastReport("busy"), "true");
  // Still at last, with no call under way: the exact picture comes.
  using ExactPicture = int (*)(HWND, long long*);
  // Looked up in libcef.dll and cast through void*. The test waits up to 10 seconds for it to
  // return 1 with a nonzero painted_at for this browser's window.
  auto exact = reinterpret_cast<ExactPicture>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"libcef.dll"), "korvac_exact_picture")));
  ASSERT_TRUE(exact);
  HWND hwnd = browser->GetHost()->GetWindowHandle();
  EXPECT_TRUE(RunUntil(
      [&] {
        long long painted_at = 0;
        return exact(hwnd, &painted_at) == 1 && painted_at != 0;
      },
      10000));
}

TEST_F(RuntimeTest, OversizedAndUnansweredCallsThrowAndTheBridgeGoesOn) {
  // A call or an answer over the bridge's caps throws a clear error, before
  // the document's worker runs and after; a worker call whose answer takes
  // too long throws instead of freezing the page, and the calls after it
  // still work.
  g_server->SetHtml("/caps", R"(<script>
    var r = [], tries = 0;
    var huge = new Array(8 * 1024 * 1024 + 2).join('a');   // over the call cap
    var wide = new Array(3 * 1024 * 1024 + 1).join('中');  // 9 MB of answer
    function attempt(name, f) {
      try { var v = f(); r.push(name + ':' + (typeof v === 'string' ? v.length : v)); }
      catch (e) { r.push(name + ':' + e.message); }
    }
    function caps() {
      attempt('call', function () { return echo(huge); });
      attempt('answer', function () { return echo(wide); });
      attempt('fits', function () { return echo(wide.slice(0, 1000000)); });
    }
    caps();
    // Calls made as requests; a long call's wait for its answer ("?wait")
    // carries no call.
    function requests() {
      return performance.getEntriesByType('resource').filter(function (e) {
        return e.name.indexOf('__korvac_bridge__') >= 0 && e.name.indexOf('?wait') < 0; }).length;
    }
    (function wait() {
      var before = requests();
      add(1, 2);
      if (requests() === before) return setTimeout(later, 0);
      if (++tries < 1000) return setTimeout(wait, 10);
      report('caps', 'calls never went through the worker');
    })();
    function later() {
      caps();
      attempt('slow', function () { return sleep(25000); });
      attempt('after', function () { return add(2, 3); });
      report('caps', r.join('|'));
    }
  </script>)");
  ASSERT_TRUE(OpenBrowser(handler_, Url("/caps")));
  // 90 seconds leaves room for the call that gives up after 20.
  ASSERT_TRUE(WaitReport("caps", 90000));
  const std::string call = "call:Korvac bridge: a call may carry at most 8388608 characters";
  const std::string answer = "answer:Korvac bridge: the answer is larger than the bridge carries";
  // The three cap results appear twice, before and after the worker takes over. Then the 25-second
  // sleep gives up at 20 seconds, and add(2, 3) still answers 5.
  EXPECT_EQ(Record().LastReport("caps"),
            call + "|" + answer + "|fits:1000000|" + call + "|" + answer +
                "|fits:1000000|slow:Korvac bridge: no answer within 20 seconds|after:5");
}

TEST_F(RuntimeTest, AFrameCannotCallAnotherFramesFunctions) {
  // A frame of another site learns the bridge's address from its own
  // requests and names the other contexts in calls of its own: only its own
  // context answers, so the main frame's handlers never see its calls.
  g_server->SetHtml("/forge-main", "<script>report('frame-url')</script>"
                                   "<iframe src='" + Url("/forge-child").replace(0, 18, "http://127.0.0.1") +
                                   "'></iframe>");
  // The child takes the bridge address from its own resource timings. It posts one call for each
  // context number from 1 to 600, with function 1 and the text frame-url.
  g_server->SetHtml("/forge-child", R"(<script>
    var address = performance.getEntriesByType('resource').map(function (e) { return e.name; })
        .filter(function (n) { return n.indexOf('__korvac_bridge__') >= 0; })[0];
    if (!address) report('forged', 'no address');
    for (var ctx = 1; address && ctx <= 600; ctx++) {
      var x = new XMLHttpRequest();
      x.open('POST', address, false);
      x.send(JSON.stringify({op: 'call', ctx: ctx, fn: 1, self: true,
                             args: [{t: 's', v: 'frame-url'}, {t: 's', v: ''}]}));
    }
    report('forged', 'done');
  </script>)");
  ASSERT_TRUE(OpenBrowser(handler_, Url("/forge-main")));
  ASSERT_TRUE(WaitReport("forged", 60000));
  EXPECT_EQ(Record().LastReport("forged"), "done");
  // The first frame-url report comes from the main page's own script. Every later one must come
  // from elsewhere, and exactly one names /forge-child: its own context answering.
  auto urls = Record().Reports("frame-url");
  ASSERT_FALSE(urls.empty());
  EXPECT_EQ(urls[0], Url("/forge-main"));
  // The child reached its own context; no call reached the main frame's again.
  size_t own = 0;
  for (size_t i = 1; i < urls.size(); ++i) {
    EXPECT_NE(urls[i], Url("/forge-main"));
    if (urls[i].find("/forge-child") != std::string::npos) ++own;
  }
  EXPECT_EQ(own, 1u);
}

TEST_F(RuntimeTest, ADocumentsFirstCallsSeeItsOwnAddressWhileTheUiThreadIsBusy) {
  // The UI thread is held while the next document commits and calls the
  // bridge: OnContextCreated and the call still see the frame at the new
  // document's address, not at the one before it.
  g_server->SetHtml("/address-a", "<script>report('frame-url')</script>");
  g_server->SetHtml("/address-b", "<script>report('frame-url')</script>");
  CefRefPtr<CefBrowser> browser = OpenBrowser(handler_, Url("/address-a"));
  ASSERT_TRUE(browser);
  ASSERT_TRUE(WaitReport("frame-url"));
  browser->GetMainFrame()->LoadURL(Url("/address-b"));
  bool held = false;
  // The posted task blocks the UI thread until a second frame-url report exists or 20 seconds
  // pass, so /address-b commits and makes its first call while that thread is held.
  CefPostTask(TID_UI, CefCreateClosureTask([&held] {
                DWORD start = GetTickCount();
                while (Record().Reports("frame-url").size() < 2 && GetTickCount() - start < 20000)
                  Sleep(10);
                held = true;
              }));
  // held is set once the task's hold ends.
  ASSERT_TRUE(RunUntil([&] { return held; }, 30000));
  auto urls = Record().Reports("frame-url");
  ASSERT_EQ(urls.size(), 2u);
  EXPECT_EQ(urls[0], Url("/address-a"));
  EXPECT_EQ(urls[1], Url("/address-b"));
  EXPECT_TRUE(Record().HasEvent("context:main:" + Url("/address-b")));
}

TEST_F(RuntimeTest, ProcessMessagesTravelBothWays) {
  // send('closeBrowserNot') is recorded with 1 and its text; send() and send('a', 'b') are both
  // recorded with 0 and no text.
  g_server->SetHtml("/messages", R"(<script>
    function back(text) { report('func_back', text); }
    send('closeBrowserNot'); send(); send('a', 'b');
  </script>)");
  CefRefPtr<CefBrowser> browser = OpenBrowser(handler_, Url("/messages"));
  ASSERT_TRUE(browser);
  ASSERT_TRUE(RunUntil([] { return Record().Reports("message").size() >= 3; }, 15000));
  auto messages = Record().Reports("message");
  EXPECT_EQ(messages[0], "msg_from_render:1:closeBrowserNot:renderer");
  EXPECT_EQ(messages[1], "msg_from_render:0::renderer");
  EXPECT_EQ(messages[2], "msg_from_render:0::renderer");
  // Browser side to renderer side: the renderer runs the script in the page.
  CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create("func_back");
  // Argument 0 names the page function and argument 1 its text, so the page's back reports "from
  // browser".
  message->GetArgumentList()->SetString(0, "back");
  message->GetArgumentList()->SetString(1, "from browser");
  EXPECT_TRUE(browser->SendProcessMessage(PID_RENDERER, message));
  ASSERT_TRUE(WaitReport("func_back"));
  EXPECT_EQ(Record().LastReport("func_back"), "from browser");
  EXPECT_FALSE(Record().HasEvent("renderer-message-off-thread"));
  EXPECT_FALSE(Record().HasEvent("browser-message-off-thread"));
}

TEST_F(RuntimeTest, NavigationGivesTheNewDocumentItsOwnContext) {
  // /first overwrites cefBrowserVersion and navigates away; /second must get a fresh function
  // returning 101.
  g_server->SetHtml("/first", R"(<script>window.cefBrowserVersion = null;
    report('first', String(window.cefBrowserVersion)); location.href = '/second';</script>)");
  g_server->SetHtml(
      "/second",
      R"(<script>report('second', typeof cefBrowserVersion + '|' + cefBrowserVersion())</script>)");
  ASSERT_TRUE(OpenBrowser(handler_, Url("/first")));
  ASSERT_TRUE(WaitReport("second"));
  EXPECT_EQ(Record().LastReport("first"), "null");
  EXPECT_EQ(Record().LastReport("second"), "function|101");
}

TEST_F(RuntimeTest, TitleChangesReachTheDisplayHandler) {
  g_server->SetHtml("/title", R"(<html><head><title>first title</title></head><body><script>
    setTimeout(function () { document.title = '第二个标题'; }, 300);</script></body></html>)");
  CefRefPtr<CefBrowser> browser = OpenBrowser(handler_, Url("/title"));
  ASSERT_TRUE(browser);
  // The key holds the browser's identifier, so titles of other browsers cannot match.
  std::string key = "title:" + std::to_string(browser->GetIdentifier());
  ASSERT_TRUE(RunUntil([&] { return Record().LastReport(key) == "第二个标题"; }, 15000));
  auto titles = Record().Reports(key);
  EXPECT_NE(std::find(titles.begin(), titles.end(), "first title"), titles.end());
}

TEST_F(RuntimeTest, FailedLoadReportsTheNetErrorAndLoadStringShowsTheErrorPage) {
  // A port nothing listens on any more: the engine's connection is refused.
  std::string dead = "http://127.0.0.1:" + std::to_string(UnusedLoopbackPort()) + "/nothing";
  CefRefPtr<CefBrowser> browser = OpenBrowser(handler_, dead);
  ASSERT_TRUE(browser);
  ASSERT_TRUE(WaitReport("load-error"));
  EXPECT_EQ(Record().LastReport("load-error"), "-102|net::ERR_CONNECTION_REFUSED|" + dead);
  ASSERT_TRUE(WaitReport("error-page"));
  // The base64 payload is copied from the report itself, so only the message and the data URL's
  // prefix are compared.
  EXPECT_EQ(Record().LastReport("error-page"),
            "Failed to load URL " + dead + " with error net::ERR_CONNECTION_REFUSED (-102).|" +
                "data:text/html;charset=utf-8;base64," +
                Record()
                    .LastReport("error-page")
                    .substr(Record().LastReport("error-page").find("base64,") + 7));
  // The frame reports the failed address, not the carrier of the document.
  EXPECT_EQ(browser->GetMainFrame()->GetURL().ToString(), dead);
}

TEST_F(RuntimeTest, CancelledLoadReportsAborted) {
  g_server->SetHtml("/slow-start", R"(<script>report('started', '1'); window.stop();
    location.href = '/never-answered'; setTimeout(function () { window.stop(); }, 50);</script>)");
  // The server holds the next page back, so the page's own stop is what
  // ends that navigation: it must be reported, and as aborted.
  g_server->SetDelay("/never-answered", std::chrono::seconds(60));
  handler_->show_error_page = false;
  ASSERT_TRUE(OpenBrowser(handler_, Url("/slow-start")));
  ASSERT_TRUE(WaitReport("started"));
  ASSERT_TRUE(RunUntil([] { return Record().HasReport("load-error"); }, 15000))
      << "the cut navigation reported no load error";
  // Each load error must be -3, net::ERR_ABORTED. Taking three characters with the bar keeps a
  // code such as -30 from passing.
  for (auto& e : Record().Reports("load-error")) EXPECT_EQ(e.substr(0, 3), "-3|") << e;
}

TEST_F(RuntimeTest, PopupCancelledNeverRunsAndAcceptedOpensAtTheClientsSize) {
  g_server->SetHtml("/opener", R"(<script>
    window.open('/popup-cancel', 'cancelled', 'width=300,height=200');
    setTimeout(function () { window.open('/popup-ok?x=1', 'accepted', 'width=300,height=200'); }, 500);
  </script>)");
  g_server->SetHtml("/popup-cancel", "<script>report('cancelled-ran', '1')</script>");
  g_server->SetHtml("/popup-ok",
                    "<script>report('accepted-ran', say_yes + '|' + innerWidth)</script>");
  // The client's 500 x 400 must win over the 300 x 200 that window.open asks for.
  handler_->popup_width = 500;
  handler_->popup_height = 400;
  ASSERT_TRUE(OpenBrowser(handler_, Url("/opener")));
  ASSERT_TRUE(WaitReport("accepted-ran"));
  EXPECT_FALSE(Record().HasReport("cancelled-ran"));
  auto popups = Record().Reports("popup");
  ASSERT_EQ(popups.size(), 2u);
  // Both requests are reported, the cancelled one included, though only the accepted one ran its
  // script.
  EXPECT_EQ(popups[0], Url("/popup-cancel") + "|cancelled|5|script");
  EXPECT_EQ(popups[1], Url("/popup-ok?x=1") + "|accepted|5|script");
  // Only the accepted popup became a second browser of this handler.
  ASSERT_EQ(handler_->browsers.size(), 2u);
  CefRefPtr<CefBrowser> popup = handler_->browsers[1];
  EXPECT_TRUE(popup->IsPopup());
  RECT r;
  GetWindowRect(popup->GetHost()->GetWindowHandle(), &r);
  EXPECT_EQ(r.right - r.left, 500);
  EXPECT_EQ(r.bottom - r.top, 400);
  EXPECT_EQ(r.left, 40);
  EXPECT_EQ(r.top, 30);
  wchar_t cls[64] = {};
  GetClassNameW(popup->GetHost()->GetWindowHandle(), cls, 64);
  EXPECT_STREQ(cls, L"CefBrowserWindow");
}

TEST_F(RuntimeTest, DownloadIsSavedToTheChosenPath) {
  LoopbackServer::Page file;
  file.content_type = "application/octet-stream";
  // 200003 bytes, 200000 k's then "end", so a cut-off file fails both checks.
  file.body = std::string(200000, 'k') + "end";
  file.extra_headers = "Content-Disposition: attachment; filename=\"report.bin\"\r\n";
  g_server->Set("/file.bin", file);
  g_server->SetHtml(
      "/download",
      "<a id=a href='/file.bin'>get</a><script>document.getElementById('a').click()</script>");
  // The chosen name differs from the server's report.bin, so the saved file shows that the
  // handler's path was used.
  handler_->download_path = g_profile + L"\\saved-report.bin";
  ASSERT_TRUE(OpenBrowser(handler_, Url("/download")));
  ASSERT_TRUE(WaitReport("download-complete", 20000));
  EXPECT_EQ(Record().LastReport("download-begin"), "report.bin|" + Url("/file.bin"));
  std::string saved = ReadFileText(handler_->download_path);
  EXPECT_EQ(saved.size(), file.body.size());
  EXPECT_EQ(saved, file.body);
  EXPECT_NE(Record().LastReport("download-complete").find("|main|doc"), std::string::npos);
}

TEST_F(RuntimeTest, WindowIsPaintedFromThePageAndFollowsItsSize) {
  g_server->SetHtml("/red", R"(<style>html,body{margin:0;background:#ff0000}</style><script>
    report('size', innerWidth + 'x' + innerHeight);
    addEventListener('resize', function () { report('resized', innerWidth + 'x' + innerHeight); });</script>)");
  CefRefPtr<CefBrowser> browser = OpenBrowser(handler_, Url("/red"), 640, 480);
  ASSERT_TRUE(browser);
  HWND hwnd = browser->GetHost()->GetWindowHandle();
  RECT client;
  GetClientRect(hwnd, &client);
  ASSERT_TRUE(WaitReport("size"));
  // innerWidth and innerHeight must equal the client area read by GetClientRect.
  EXPECT_EQ(Record().LastReport("size"),
            std::to_string(client.right) + "x" + std::to_string(client.bottom));
  // Bits 16 and up count as red, 8 to 15 as green and 0 to 7 as blue; a pixel is red when red is
  // above 200 and the others below 60.
  auto red_at = [hwnd](int x, int y) {
    const uint32_t c = ShownPixel(hwnd, x, y);
    return (c >> 16) > 200 && ((c >> 8) & 0xFF) < 60 && (c & 0xFF) < 60;
  };
  // Checked near both corners, so a picture covering only part of the window fails.
  EXPECT_TRUE(RunUntil(
      [&] { return red_at(20, 20) && red_at(client.right - 5, client.bottom - 5); }, 10000));
  // The painted-frame count the benchmark reads: new pictures only, not
  // repaints of the one shown; no count for a window that is no browser's.
  using PaintedFrames = int (*)(HWND, unsigned*, long long*);
  auto painted = reinterpret_cast<PaintedFrames>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"libcef.dll"), "korvac_painted_frames")));
  ASSERT_TRUE(painted);
  // A forced repaint between two reads must leave the count unchanged.
  RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  unsigned frames = 0, again = 0;
  long long at = 0;
  ASSERT_EQ(painted(hwnd, &frames, &at), 1);
  EXPECT_GE(frames, 1u);
  EXPECT_NE(at, 0);
  RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  ASSERT_EQ(painted(hwnd, &again, &at), 1);
  EXPECT_EQ(again, frames);
  // The desktop window belongs to no browser, so the call returns 0.
  EXPECT_EQ(painted(GetDesktopWindow(), &again, &at), 0);
  // Only the size changes; the client area is read again to build the expected report.
  SetWindowPos(hwnd, nullptr, 0, 0, 900, 700, SWP_NOMOVE | SWP_NOZORDER);
  GetClientRect(hwnd, &client);
  ASSERT_TRUE(RunUntil(
      [&] {
        return Record().LastReport("resized") ==
               std::to_string(client.right) + "x" + std::to_string(client.bottom);
      },
      10000));
  EXPECT_TRUE(RunUntil([&] { return red_at(client.right - 5, client.bottom - 5); }, 10000));
}

// Only the part of each picture that changed is painted again: a box that
// moves over a still page leaves nothing of itself behind, in any of the
// pictures the window shows while it moves.
TEST_F(RuntimeTest, AMovingBoxLeavesNothingBehindInTheWindow) {
  g_server->SetHtml("/moving", R"(<style>html,body{margin:0;background:#fff}
    #box{position:absolute;left:20px;top:40px;width:100px;height:100px;background:#e00;
         animation:slide 0.8s linear infinite alternate}
    @keyframes slide{from{transform:translate(0,0)}to{transform:translate(400px,150px)}}</style>
    <div id=box></div><script>addEventListener('load', function () { report('moving', '1'); });</script>)");
  CefRefPtr<CefBrowser> browser = OpenBrowser(handler_, Url("/moving"), 640, 480);
  ASSERT_TRUE(browser);
  ASSERT_TRUE(WaitReport("moving"));
  HWND hwnd = browser->GetHost()->GetWindowHandle();
  RECT client;
  GetClientRect(hwnd, &client);
  // Thresholds of 160 and 110, looser than red_at's, count the box's blurred edges while the white
  // page stays out.
  auto red_pixels = [&] {
    int red = 0;
    for (uint32_t c : CapturePixels(hwnd, client))
      red += (c >> 16) > 160 && ((c >> 8) & 0xFF) < 110 && (c & 0xFF) < 110;
    return red;
  };
  ASSERT_TRUE(RunUntil([&] { return red_pixels() > 0; }, 10000)) << "the box is never shown";
  // Pictures are read on the UI thread, between two paints, as it moves.
  std::vector<int> counts;
  DWORD last = 0;
  // At most one sample every 60 ms, twelve in all, taken while the box moves.
  RunUntil(
      [&] {
        if (GetTickCount() - last < 60) return false;
        last = GetTickCount();
        counts.push_back(red_pixels());
        return counts.size() >= 12;
      },
      20000);
  ASSERT_EQ(counts.size(), 12u);
  for (size_t i = 0; i < counts.size(); ++i) {
    // The box's own 100 x 100, give or take its blurred JPEG edges.
    EXPECT_GT(counts[i], 9000) << "picture " << i;
    EXPECT_LT(counts[i], 11000) << "picture " << i;
  }
}

TEST_F(RuntimeTest, ClickAndTypedTextReachAFormField) {
  // #b spans y 60 to 90 and field f spans y 10 to 40, both from x 10 to 310. So the click at (50,
  // 75) hits #b and the one at (50, 25) focuses f.
  g_server->SetHtml(
      "/form",
      R"(<style>body{margin:0}input{position:absolute;left:10px;top:10px;width:300px;height:30px}
    #b{position:absolute;left:10px;top:60px;width:300px;height:30px}</style>
    <form onsubmit="report('submit', document.getElementById('f').value + '|' + document.getElementById('g').value); return false">
    <input id=f><input id=g style="top:100px"><button style="position:absolute;left:400px">go</button></form><div id=b></div>
    <script>document.getElementById('b').addEventListener('click', function (e) { report('click', e.clientX + ',' + e.clientY); });
    document.getElementById('f').addEventListener('focus', function () { report('focus', 'f'); });

    report('ready', '1');</script>)");
  CefRefPtr<CefBrowser> browser = OpenBrowser(handler_, Url("/form"));
  ASSERT_TRUE(browser);
  ASSERT_TRUE(WaitReport("ready"));
  HWND hwnd = browser->GetHost()->GetWindowHandle();
  // Wait until the page has been painted once, so input lands on a laid-out page.
  RunUntil([] { return false; }, 500);
  SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 75));
  SendMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(50, 75));
  ASSERT_TRUE(WaitReport("click"));
  EXPECT_EQ(Record().LastReport("click"), "50,75");
  SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 25));
  SendMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(50, 25));
  ASSERT_TRUE(WaitReport("focus"));
  // Each WM_CHAR carries one UTF-16 unit; 中 and 文 fit in one each.
  for (wchar_t c : std::wstring(L"ab中文")) SendMessageW(hwnd, WM_CHAR, c, 1);
  // Tab moves focus from f to g, z goes into g, and Enter submits the form, whose handler reports
  // both fields.
  SendMessageW(hwnd, WM_KEYDOWN, VK_TAB, 1);
  SendMessageW(hwnd, WM_CHAR, L'\t', 1);
  SendMessageW(hwnd, WM_KEYUP, VK_TAB, 1);
  SendMessageW(hwnd, WM_CHAR, L'z', 1);
  SendMessageW(hwnd, WM_KEYDOWN, VK_RETURN, 1);
  SendMessageW(hwnd, WM_CHAR, L'\r', 1);
  SendMessageW(hwnd, WM_KEYUP, VK_RETURN, 1);
  ASSERT_TRUE(WaitReport("submit"));
  EXPECT_EQ(Record().LastReport("submit"), "ab中文|z");
}

TEST_F(RuntimeTest, UserClosingTheWindowClosesThatBrowserInOrder) {
  g_server->SetHtml("/plain", "<p>plain</p>");
  CefRefPtr<CefBrowser> first = OpenBrowser(handler_, Url("/plain"));
  CefRefPtr<CefBrowser> second = OpenBrowser(handler_, Url("/plain"));
  ASSERT_TRUE(first && second);
  int id = first->GetIdentifier();
  PostMessageW(first->GetHost()->GetWindowHandle(), WM_CLOSE, 0, 0);
  // Waits until one browser is left, which must be the second.
  ASSERT_TRUE(RunUntil([&] { return handler_->browsers.size() == 1; }, 10000));
  EXPECT_TRUE(handler_->browsers[0]->IsSame(second));
  auto events = Record().Events();
  // Returns events.size() for an event never recorded, so the last check fails unless before-close
  // was recorded.
  auto pos = [&](const std::string& e) {
    return std::find(events.begin(), events.end(), e) - events.begin();
  };
  EXPECT_LT(pos("after-created:" + std::to_string(id)), pos("do-close:" + std::to_string(id)));
  EXPECT_LT(pos("do-close:" + std::to_string(id)), pos("before-close:" + std::to_string(id)));
  EXPECT_LT(pos("before-close:" + std::to_string(id)), static_cast<long>(events.size()));
}

TEST_F(RuntimeTest, ExecuteJavaScriptRunsInTheFrame) {
  g_server->SetHtml("/exec", "<script>report('loaded', '1')</script>");
  CefRefPtr<CefBrowser> browser = OpenBrowser(handler_, Url("/exec"));
  ASSERT_TRUE(browser);
  ASSERT_TRUE(WaitReport("loaded"));
  browser->GetMainFrame()->ExecuteJavaScript("report('exec', location.pathname + '|' + say_yes)",
                                             "", 0);
  ASSERT_TRUE(WaitReport("exec"));
  EXPECT_EQ(Record().LastReport("exec"), "/exec|say yes");
}

TEST_F(RuntimeTest, LoadStringReplacesTheFramesDocument) {
  g_server->SetHtml("/before", "<script>report('before', '1')</script>");
  CefRefPtr<CefBrowser> browser = OpenBrowser(handler_, Url("/before"));
  ASSERT_TRUE(browser);
  ASSERT_TRUE(WaitReport("before"));
  // The given HTML is shown under the given address; the bridge must be defined there too, and the
  // frame's URL must become that address.
  browser->GetMainFrame()->LoadString(
      "<p id=p>本地内容</p><script>report('loaded-string', "
      "document.getElementById('p').textContent + '|' + say_yes)</script>",
      "http://korvac.test/shown-address");
  ASSERT_TRUE(WaitReport("loaded-string"));
  EXPECT_EQ(Record().LastReport("loaded-string"), "本地内容|say yes");
  EXPECT_TRUE(RunUntil(
      [&] { return browser->GetMainFrame()->GetURL() == "http://korvac.test/shown-address"; },
      5000));
}

}  // namespace
}  // namespace korvac::test
