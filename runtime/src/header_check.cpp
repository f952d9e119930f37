// Compiles a client-shaped use of every public header, as the client's own
// sources include them.
#include "include/base/cef_logging.h"
#include "include/cef_app.h"
#include "include/cef_browser.h"
#include "include/cef_client.h"
#include "include/cef_command_line.h"
#include "include/cef_process_message.h"
#include "include/cef_sandbox_win.h"
#include "include/cef_task.h"
#include "include/cef_v8.h"
#include "include/wrapper/cef_closure_task.h"
#include "include/wrapper/cef_helpers.h"

namespace {

// One object serves as the application and as both process handlers, so each handler getter
// returns this.
class App : public CefApp, public CefBrowserProcessHandler, public CefRenderProcessHandler {
 public:
  void OnBeforeCommandLineProcessing(const CefString&, CefRefPtr<CefCommandLine> line) override {
    // Switches added here are on the global command line that OnBeforeChildProcessLaunch reads
    // back from.
    line->AppendSwitch("process-per-site");
    line->AppendSwitchWithValue("gchannel", L"abc");
  }
  CefRefPtr<CefBrowserProcessHandler> GetBrowserProcessHandler() override { return this; }
  CefRefPtr<CefRenderProcessHandler> GetRenderProcessHandler() override { return this; }
  // Passes the gchannel value on to a child process's command line, and only when the value is not
  // empty.
  void OnBeforeChildProcessLaunch(CefRefPtr<CefCommandLine> line) override {
    std::wstring v = CefCommandLine::GetGlobalCommandLine()->GetSwitchValue("gchannel");
    if (!v.empty()) line->AppendSwitchWithValue("gchannel", v);
  }
  void OnContextCreated(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                        CefRefPtr<CefV8Context> context) override {
    CefRefPtr<CefV8Value> global = context->GetGlobal();
    global->SetRethrowExceptions(false);
    global->SetValue("say_yes", CefV8Value::CreateString("say yes"), V8_PROPERTY_ATTRIBUTE_NONE);
  }
  // Returns true for every message, not only for "func_back" messages that carry arguments.
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefProcessId,
                                CefRefPtr<CefProcessMessage> message) override {
    if (message->GetName() == "func_back" && message->GetArgumentList()->GetSize() > 0) {
      browser->GetMainFrame()->ExecuteJavaScript(L"f('');", browser->GetMainFrame()->GetURL(), 0);
    }
    return true;
  }
  IMPLEMENT_REFCOUNTING(App);
};

// It inherits eight interfaces but hands itself out only for the display, life-span and download
// handlers.
class Handler : public CefClient,
                public CefDisplayHandler,
                public CefLifeSpanHandler,
                public CefLoadHandler,
                public CefRequestHandler,
                public CefContextMenuHandler,
                public CefDownloadHandler,
                public CefFocusHandler {
 public:
  CefRefPtr<CefDisplayHandler> GetDisplayHandler() override { return this; }
  CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override { return this; }
  CefRefPtr<CefDownloadHandler> GetDownloadHandler() override { return this; }
  void OnTitleChange(CefRefPtr<CefBrowser> browser, const CefString& title) override {
    SetWindowTextW(browser->GetHost()->GetWindowHandle(), title.ToWString().c_str());
  }
  // An empty URL returns true, which cancels the popup under the embedding API's rules. A new
  // popup window is given a width of 800.
  bool OnBeforePopup(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, const CefString& url,
                     const CefString&, WindowOpenDisposition disposition, bool,
                     const CefPopupFeatures&, CefWindowInfo& info, CefRefPtr<CefClient>&,
                     CefBrowserSettings&, bool*) override {
    if (disposition == WOD_NEW_POPUP) info.width = 800;
    return url.ToString().empty();
  }
  // An aborted load is left alone. Any other error replaces the frame with the error text followed
  // by its numeric code.
  void OnLoadError(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame, ErrorCode code,
                   const CefString& text, const CefString& url) override {
    if (code == ERR_ABORTED) return;
    frame->LoadString(text.ToString() + std::to_string(code), url);
  }
  void OnBeforeDownload(CefRefPtr<CefBrowser>, CefRefPtr<CefDownloadItem>, const CefString& name,
                        CefRefPtr<CefBeforeDownloadCallback> callback) override {
    callback->Continue(name, true);
  }
  // Closes a popup that has no document, forcibly, once its download completes.
  void OnDownloadUpdated(CefRefPtr<CefBrowser> browser, CefRefPtr<CefDownloadItem> item,
                         CefRefPtr<CefDownloadItemCallback>) override {
    if (item->IsComplete() && browser->IsPopup() && !browser->HasDocument())
      browser->GetHost()->CloseBrowser(true);
  }
  // Quitting here makes CefRunMessageLoop return, so HeaderCheck can go on to CefShutdown.
  void OnBeforeClose(CefRefPtr<CefBrowser>) override { CefQuitMessageLoop(); }
  IMPLEMENT_REFCOUNTING(Handler);
};

class Task : public CefTask {
 public:
  void Execute() override { LOG(WARNING) << "task " << CefCurrentlyOn(TID_UI); }
  IMPLEMENT_REFCOUNTING(Task);
};

}  // namespace

// Runs through the embedding calls in the order they require: the process check, then
// initialization, then browser creation and task posting, then the loop and finally shutdown.
int HeaderCheck(HINSTANCE instance) {
  CefEnableHighDPISupport();
  CefMainArgs args(instance);
  CefRefPtr<App> app(new App);
  // A zero or positive code means this process was started with a process type and must exit at
  // once.
  int code = CefExecuteProcess(args, app.get(), nullptr);
  if (code >= 0) return code;
  CefSettings settings;
  settings.no_sandbox = true;
  CefString(&settings.cache_path) = std::wstring(L"C:\\cache");
  CefString(&settings.locale) = "zh-cn";
  settings.log_severity = LOGSEVERITY_WARNING;
  CefInitialize(args, settings, app.get(), nullptr);
  CefWindowInfo info;
  info.style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
  info.x = info.y = CW_USEDEFAULT;
  info.width = 1614;
  info.height = 936;
  CefString(&info.window_name) = "Korvac";
  CefBrowserSettings browser_settings;
  browser_settings.web_security = STATE_DISABLED;
  // Must follow CefInitialize and run on the UI thread. Here that is the thread that will run the
  // message loop.
  CefBrowserHost::CreateBrowser(info, new Handler, "http://example.test/", browser_settings,
                                nullptr);
  // Posting before the loop runs only queues these tasks; they execute once CefRunMessageLoop
  // starts.
  CefPostTask(TID_UI, new Task);
  CefPostTask(TID_UI, CefCreateClosureTask([] {}));
  CefRefPtr<CefProcessMessage> m = CefProcessMessage::Create("msg_from_render");
  m->GetArgumentList()->SetString(0, "closeBrowser");
  CefRefPtr<CefV8Value> fn = CefV8Value::CreateFunction("channel", nullptr);
  CefRunMessageLoop();
  CefShutdown();
  if (LOG_IS_ON(INFO)) LOG(INFO) << "+++" << 101;
  // The exit code depends only on whether CreateFunction returned a value.
  return fn ? 0 : 1;
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) { return HeaderCheck(instance); }
