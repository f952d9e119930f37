/*
 * A shared harness for the runtime tests, with three parts. The first is a process-wide Recorder
 * that callbacks on the UI and renderer threads fill with ordered events and keyed reports under
 * one mutex. The second is RunUntil, which pumps the runtime's UI message loop until a condition
 * holds or a timeout passes. The third is a set of app and client handlers that record each
 * callback and give page script a few test functions. A test makes a profile with TestProfile and
 * settings with TestSettings. It then opens browsers with OpenBrowser and closes them with
 * CloseAll, and both of those wait through RunUntil.
 */
#include "test_client.h"

#include <shlobj.h>

#include <memory>

#include "include/base/cef_logging.h"
#include "include/wrapper/cef_closure_task.h"

namespace korvac::test {

// Events keep their arrival order, so a test can compare the positions of two callbacks.
void Recorder::Event(const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  events_.push_back(text);
}
// Locked like every other Recorder member, because the renderer-side V8 handler and the UI-side
// client handler both report here.
void Recorder::Report(const std::string& key, const std::string& value) {
  std::lock_guard<std::mutex> lock(mutex_);
  reports_.emplace(key, value);
}
// Returns a copy, so callers can scan it without holding the lock while other threads keep
// appending.
std::vector<std::string> Recorder::Events() {
  std::lock_guard<std::mutex> lock(mutex_);
  return events_;
}
// Gathers every value stored under the key in one lock. The result is empty when the key was never
// reported.
std::vector<std::string> Recorder::Reports(const std::string& key) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> out;
  auto range = reports_.equal_range(key);
  for (auto it = range.first; it != range.second; ++it) out.push_back(it->second);
  return out;
}
// Gives an empty string both for a key never reported and for one reported empty. HasReport tells
// the two apart.
std::string Recorder::LastReport(const std::string& key) {
  auto all = Reports(key);
  return all.empty() ? std::string() : all.back();
}
bool Recorder::HasReport(const std::string& key) { return !Reports(key).empty(); }
// rfind(prefix, 0) == 0 is a starts-with test: the prefix "before-close:" matches
// "before-close:1".
bool Recorder::HasEvent(const std::string& prefix) {
  for (auto& e : Events())
    if (e.rfind(prefix, 0) == 0) return true;
  return false;
}
// The Recorder is a single static shared by every test in the process, so each test clears it
// before it starts.
void Recorder::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  events_.clear();
  reports_.clear();
}

// A function-local static, created on the first call and returned by reference to all callers.
Recorder& Record() {
  static Recorder recorder;
  return recorder;
}

namespace {

// The counter frequency is read once on the first call and cached in a static for every later
// conversion.
double CounterFrequency() {
  static const double frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return static_cast<double>(f.QuadPart);
  }();
  return frequency;
}

}  // namespace

double Now() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return CounterToMs(now.QuadPart);
}

// Worked example: with a frequency of 10,000,000 counts per second, a counter of 25,000,000 gives
// 1000 * 25,000,000 / 10,000,000 = 2500 ms.
double CounterToMs(long long counter) {
  return 1000.0 * static_cast<double>(counter) / CounterFrequency();
}

// Returns at once, without running the loop, when the condition already holds. Otherwise it runs
// the message loop with a poll every 10 ms on the UI thread, and returns true if the poll saw the
// condition or it holds once the loop ends.
bool RunUntil(const std::function<bool()>& done, DWORD timeout_ms) {
  if (done()) return true;
  // The poll outlives this call when something else ends the loop first, so
  // it owns its state and stops once this call has returned.
  struct State {
    std::function<bool()> done;
    DWORD start;
    DWORD timeout;
    bool finished = false;
    bool result = false;
  };
  // Shared, so queued poll tasks can still read it safely after this call has returned.
  auto state = std::make_shared<State>();
  state->done = done;
  state->start = GetTickCount();
  state->timeout = timeout_ms;
  // The poll refers to itself only through a weak pointer. Once this call returns and the shared
  // pointer goes away, a queued task cannot post another.
  auto poll = std::make_shared<std::function<void()>>();
  std::weak_ptr<std::function<void()>> weak_poll = poll;
  *poll = [state, weak_poll] {
    // finished is also set after the loop ends. A task left over from this call then does nothing,
    // instead of quitting a loop that a later RunUntil is running.
    if (state->finished) return;
    if (state->done()) {
      state->result = true;
      state->finished = true;
      CefQuitMessageLoop();
    } else if (GetTickCount() - state->start > state->timeout) {
      state->finished = true;
      CefQuitMessageLoop();
    } else if (auto next = weak_poll.lock()) {
      // Posts a copy of the function, not the shared pointer, so the pending task does not keep
      // the poll alive.
      CefPostDelayedTask(TID_UI, CefCreateClosureTask(*next), 10);
    }
  };
  CefPostTask(TID_UI, CefCreateClosureTask(*poll));
  // The loop can also be ended by a different CefQuitMessageLoop, such as OnBeforeClose with
  // quit_when_empty set.
  CefRunMessageLoop();
  state->finished = true;
  // Checks the condition again, so one that became true while something else ended the loop still
  // counts as met.
  return state->result || done();
}

namespace {

// Types are tested in order. Array and function come before object, because both also answer
// IsObject. For example, describe('a', true) yields "string:a,bool:true" once the handler joins
// the results.
std::string Describe(CefRefPtr<CefV8Value> v) {
  if (!v) return "null-pointer";
  if (v->IsString()) return "string:" + v->GetStringValue().ToString();
  if (v->IsInt()) return "int:" + std::to_string(v->GetIntValue());
  if (v->IsDouble()) return "double:" + std::to_string(v->GetDoubleValue());
  if (v->IsBool()) return std::string("bool:") + (v->GetBoolValue() ? "true" : "false");
  if (v->IsNull()) return "null";
  if (v->IsUndefined()) return "undefined";
  if (v->IsArray()) return "array";
  if (v->IsFunction()) return "function";
  if (v->IsObject()) return "object";
  return "?";
}

}  // namespace

// Handles the functions installed in OnContextCreated by their internal names, not by the global
// names script sees. Returning false leaves any other name unhandled.
bool TestV8Handler::Execute(const CefString& name, CefRefPtr<CefV8Value>,
                            const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval,
                            CefString& exception) {
  // Records an event when called off the renderer thread, so a test can check that no call came
  // from elsewhere.
  if (!CefCurrentlyOn(TID_RENDERER)) Record().Event("execute-off-renderer-thread");
  std::string n = name.ToString();
  if (n == "report") {
    std::string key = arguments.size() > 0 ? arguments[0]->GetStringValue().ToString() : "";
    std::string value = arguments.size() > 1 ? arguments[1]->GetStringValue().ToString() : "";
    // Which frame the runtime says a call came from.
    if (key == "frame-url") value = CefV8Context::GetCurrentContext()->GetFrame()->GetURL().ToString();
    Record().Report(key, value);
    return true;
  }
  if (n == "channel") {
    // Exposed to script as cefBrowserVersion; it always returns 101.
    retval = CefV8Value::CreateInt(101);
    return true;
  }
  if (n == "sleep") {  // a handler that takes its time
    // Blocks the renderer thread for the given number of milliseconds, or 0 without an argument,
    // then returns true.
    Sleep(arguments.empty() ? 0 : static_cast<DWORD>(arguments[0]->GetIntValue()));
    retval = CefV8Value::CreateBool(true);
    return true;
  }
  if (n == "echo") {
    retval = arguments.empty() ? CefV8Value::CreateUndefined() : arguments[0];
    return true;
  }
  if (n == "describe") {
    std::string text;
    for (auto& a : arguments) text += (text.empty() ? "" : ",") + Describe(a);
    retval = CefV8Value::CreateString(text);
    return true;
  }
  if (n == "add") {
    int sum = 0;
    for (auto& a : arguments) sum += a->GetIntValue();
    retval = CefV8Value::CreateInt(sum);
    return true;
  }
  if (n == "fail") {
    // Returns true with the exception text set, so the script sees a thrown exception carrying
    // this message.
    exception = "failed on purpose";
    return true;
  }
  if (n == "send") {
    CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create("msg_from_render");
    // The string goes along only when there is exactly one argument; otherwise the message has an
    // empty list. TestHandler reports send("hi") as "msg_from_render:1:hi:renderer".
    if (arguments.size() == 1)
      message->GetArgumentList()->SetString(0, arguments[0]->GetStringValue());
    CefV8Context::GetCurrentContext()->GetBrowser()->SendProcessMessage(PID_BROWSER, message);
    return true;
  }
  return false;
}

void TestApp::OnBeforeCommandLineProcessing(const CefString&, CefRefPtr<CefCommandLine> line) {
  line->AppendSwitch("process-per-site");
  line->AppendSwitch("single-process");
  // The start address's host reaches the loopback test server through the
  // engine's own resolver switch, passed on by the runtime.
  line->AppendSwitchWithValue("host-resolver-rules",
                              "MAP korvac.test 127.0.0.1:" + std::to_string(port_) +
                                  ", MAP *.korvac.test 127.0.0.1:" + std::to_string(port_));
}

void TestApp::OnContextInitialized() {
  // Set to true only when the callback runs on the UI thread, and tests wait on this flag.
  context_initialized = CefCurrentlyOn(TID_UI);
  Record().Event(std::string("context-initialized:") + (context_initialized ? "ui" : "other"));
}

// Keeps the engine's command line as it was before the marker is added. A wrapper, if set, is put
// in front so a different program starts the engine.
void TestApp::OnBeforeChildProcessLaunch(CefRefPtr<CefCommandLine> line) {
  engine_command_line = line->GetCommandLineString().ToString();
  line->AppendSwitchWithValue("korvac-test-marker", "seen");
  if (!engine_wrapper.empty()) line->PrependWrapper(engine_wrapper);
}

void TestApp::OnContextCreated(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame,
                               CefRefPtr<CefV8Context> context) {
  Record().Event(std::string("context:") + (frame->IsMain() ? "main:" : "sub:") +
                 frame->GetURL().ToString());
  CefRefPtr<CefV8Value> global = context->GetGlobal();
  global->SetRethrowExceptions(false);
  // say_yes stays writable while fixed_marker is read-only, so page script can test both property
  // attributes.
  global->SetValue("say_yes", CefV8Value::CreateString("say yes"), V8_PROPERTY_ATTRIBUTE_NONE);
  global->SetValue("fixed_marker", CefV8Value::CreateString("fixed"),
                   V8_PROPERTY_ATTRIBUTE_READONLY);
  CefRefPtr<CefV8Handler> handler = new TestV8Handler();
  // Each pair is an internal handler name followed by the global name script calls it by.
  const char* names[][2] = {{"report", "report"}, {"channel", "cefBrowserVersion"},
                            {"echo", "echo"},     {"describe", "describe"},
                            {"add", "add"},       {"fail", "fail"},
                            {"send", "send"},     {"sleep", "sleep"}};
  for (auto& n : names)
    global->SetValue(n[1], CefV8Value::CreateFunction(n[0], handler), V8_PROPERTY_ATTRIBUTE_NONE);
}

// Acts only on "func_back" and claims every other message as handled too. The arguments ("done",
// "ok") run done('ok'); in the main frame.
bool TestApp::OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefProcessId,
                                       CefRefPtr<CefProcessMessage> message) {
  if (!CefCurrentlyOn(TID_RENDERER)) Record().Event("renderer-message-off-thread");
  if (message->GetName() != "func_back") return true;
  CefRefPtr<CefListValue> args = message->GetArgumentList();
  std::wstring script =
      args->GetString(0).ToWString() + L"('" + args->GetString(1).ToWString() + L"');";
  browser->GetMainFrame()->ExecuteJavaScript(script, browser->GetMainFrame()->GetURL(), 0);
  return true;
}

bool TestHandler::OnProcessMessageReceived(CefRefPtr<CefBrowser>, CefProcessId source,
                                           CefRefPtr<CefProcessMessage> message) {
  // The report joins the name, argument count, first string and source. A message from the
  // renderer with one argument "hi" gives "msg_from_render:1:hi:renderer".
  if (!CefCurrentlyOn(TID_UI)) Record().Event("browser-message-off-thread");
  CefRefPtr<CefListValue> args = message->GetArgumentList();
  Record().Report("message", message->GetName().ToString() + ":" + std::to_string(args->GetSize()) +
                                 ":" + args->GetString(0).ToString() + ":" +
                                 (source == PID_RENDERER ? "renderer" : "?"));
  return true;
}

void TestHandler::OnTitleChange(CefRefPtr<CefBrowser> browser, const CefString& title) {
  Record().Report("title:" + std::to_string(browser->GetIdentifier()), title.ToString());
}

// Reports the URL, frame name, disposition and gesture joined by "|". A URL containing "cancel"
// returns true and so blocks the popup. A positive popup_width sets its size and places it at
// 40,30.
bool TestHandler::OnBeforePopup(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, const CefString& url,
                                const CefString& frame_name, WindowOpenDisposition disposition,
                                bool user_gesture, const CefPopupFeatures&, CefWindowInfo& info,
                                CefRefPtr<CefClient>&, CefBrowserSettings&, bool*) {
  std::string u = url.ToString();
  Record().Report("popup", u + "|" + frame_name.ToString() + "|" + std::to_string(disposition) +
                               "|" + (user_gesture ? "gesture" : "script"));
  if (u.find("cancel") != std::string::npos) return true;
  if (popup_width > 0) {
    info.width = popup_width;
    info.height = popup_height;
    info.x = 40;
    info.y = 30;
  }
  return false;
}

void TestHandler::OnAfterCreated(CefRefPtr<CefBrowser> browser) {
  Record().Event("after-created:" + std::to_string(browser->GetIdentifier()));
  browsers.push_back(browser);
}

bool TestHandler::DoClose(CefRefPtr<CefBrowser> browser) {
  // Returning false lets the close go on, so a test sees do-close followed by before-close.
  Record().Event("do-close:" + std::to_string(browser->GetIdentifier()));
  return false;
}

void TestHandler::OnBeforeClose(CefRefPtr<CefBrowser> browser) {
  Record().Event("before-close:" + std::to_string(browser->GetIdentifier()));
  // Compares browsers with IsSame and removes only the first match.
  for (auto it = browsers.begin(); it != browsers.end(); ++it) {
    if ((*it)->IsSame(browser)) {
      browsers.erase(it);
      break;
    }
  }
  // Quits a running loop only when quit_when_empty is set and the last tracked browser has closed.
  if (browsers.empty() && quit_when_empty) CefQuitMessageLoop();
}

void TestHandler::OnLoadError(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame, ErrorCode code,
                              const CefString& text, const CefString& url) {
  Record().Report("load-error",
                  std::to_string(code) + "|" + text.ToString() + "|" + url.ToString());
  // ERR_ABORTED, or show_error_page left false, loads no page. Otherwise an error page is loaded
  // at the failed URL, and its script reports "error-page" with the heading text and location.
  if (code == ERR_ABORTED || !show_error_page) return;
  frame->LoadString(
      "<html><body><h2 id=e>Failed to load URL " + url.ToString() + " with error " +
          text.ToString() + " (" + std::to_string(code) +
          ").</h2><script>report('error-page', document.getElementById('e').textContent + '|' + "
          "location.href)</script></body></html>",
      url);
}

void TestHandler::OnBeforeDownload(CefRefPtr<CefBrowser>, CefRefPtr<CefDownloadItem> item,
                                   const CefString& name,
                                   CefRefPtr<CefBeforeDownloadCallback> callback) {
  Record().Report("download-begin", name.ToString() + "|" + item->GetURL().ToString());
  // Saves to download_path, passing false as the second argument.
  callback->Continue(download_path, false);
}

void TestHandler::OnDownloadUpdated(CefRefPtr<CefBrowser> browser, CefRefPtr<CefDownloadItem> item,
                                    CefRefPtr<CefDownloadItemCallback>) {
  // A completed download reports its path, whether the browser is a popup, and whether it has a
  // document. Cancellation reports the URL.
  if (item->IsComplete())
    Record().Report("download-complete", item->GetFullPath().ToString() + "|" +
                                             (browser->IsPopup() ? "popup" : "main") + "|" +
                                             (browser->HasDocument() ? "doc" : "nodoc"));
  if (item->IsCanceled()) Record().Report("download-canceled", item->GetURL().ToString());
}

// Returns the browser that OnAfterCreated added. It returns nullptr when creation fails or no new
// browser appears within 10 s.
CefRefPtr<CefBrowser> OpenBrowser(CefRefPtr<TestHandler> handler, const std::string& url, int width,
                                  int height) {
  CefWindowInfo info;
  info.style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_VISIBLE;
  info.x = 10;
  info.y = 10;
  info.width = width;
  info.height = height;
  CefString(&info.window_name) = "Korvac";
  CefBrowserSettings settings;
  settings.web_security = STATE_DISABLED;
  // The count taken before creation makes the wait ignore browsers that were already open.
  size_t before = handler->browsers.size();
  if (!CefBrowserHost::CreateBrowser(info, handler.get(), url, settings, nullptr)) return nullptr;
  RunUntil([&] { return handler->browsers.size() > before; }, 10000);
  return handler->browsers.size() > before ? handler->browsers.back() : nullptr;
}

void CloseAll(CefRefPtr<TestHandler> handler) {
  // Iterates over a copy, because OnBeforeClose erases entries from handler->browsers while the
  // closes run.
  auto copy = handler->browsers;
  for (auto& b : copy) b->GetHost()->CloseBrowser(true);
  RunUntil([&] { return handler->browsers.empty(); }, 10000);
}

// The process id and tick count make each run's folder distinct. SHCreateDirectoryExW also creates
// any missing parent folders.
std::wstring TestProfile(const wchar_t* name) {
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  std::wstring path = std::wstring(temp) + L"korvac-" + name + L"-" +
                      std::to_wstring(GetCurrentProcessId()) + L"-" +
                      std::to_wstring(GetTickCount());
  SHCreateDirectoryExW(nullptr, path.c_str(), nullptr);
  return path;
}

// Runs without a sandbox and uses the zh-cn locale. The cache and an info-level runtime_log.txt go
// into the profile, which the protocol test reads after shutdown.
CefSettings TestSettings(const std::wstring& profile) {
  CefSettings settings;
  settings.no_sandbox = 1;
  CefString(&settings.locale) = "zh-cn";
  CefString(&settings.cache_path) = profile;
  CefString(&settings.log_file) = profile + L"\\runtime_log.txt";
  settings.log_severity = LOGSEVERITY_INFO;
  return settings;
}

}  // namespace korvac::test
