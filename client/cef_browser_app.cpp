/*
 * Configures every process of the client and carries the page bridge. In the browser process,
 * OnContextInitialized creates the main window with a new cefHandle client, and
 * OnBeforeChildProcessLaunch passes the gchannel switch on to child processes. In each page
 * context, OnContextCreated installs four global functions backed by one cefV8Handle.
 * OnProcessMessageReceived takes a func_back message, builds a call script from its strings and
 * runs it in the main frame.
 */
#include "client/cef_browser_app.h"

#include <windows.h>

#include <string>
#include <vector>

#include "client/callback_script.h"
#include "client/cef_handle.h"
#include "client/cef_v8_handle.h"
#include "client/start_address.h"
#include "common/text.h"
#include "include/base/cef_logging.h"
#include "include/cef_browser.h"

void cefBrowserApp::OnBeforeCommandLineProcessing(const CefString& process_type,
                                                  CefRefPtr<CefCommandLine> command_line) {
  command_line->AppendSwitch("process-per-site");
  // The renderer side of the bridge lives in this process.
  command_line->AppendSwitch("single-process");
}

void cefBrowserApp::OnContextInitialized() {
  CefRefPtr<cefHandle> handler(new cefHandle);

  CefBrowserSettings settings;
  // The front end talks to its services on other hosts.
  settings.web_security = STATE_DISABLED;

  CefWindowInfo window;
  window.style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_VISIBLE;
  window.ex_style = 0;
  window.x = CW_USEDEFAULT;
  window.y = CW_USEDEFAULT;
  window.width = 1614;
  window.height = 936;
  window.parent_window = nullptr;
  CefString(&window.window_name) = L"Korvac";

  CefBrowserHost::CreateBrowser(window, handler, korvac::kStartAddress, settings, nullptr);
}

void cefBrowserApp::OnBeforeChildProcessLaunch(CefRefPtr<CefCommandLine> command_line) {
  // The browser process's own gchannel value is copied into each child's command line; with no
  // value, the child gets no switch at all.
  const CefString channel = CefCommandLine::GetGlobalCommandLine()->GetSwitchValue("gchannel");
  if (!channel.empty()) command_line->AppendSwitchWithValue("gchannel", channel);
}

void cefBrowserApp::OnContextCreated(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                     CefRefPtr<CefV8Context> context) {
  CefRefPtr<CefV8Value> global = context->GetGlobal();
  global->SetRethrowExceptions(false);
  global->SetValue("say_yes", CefV8Value::CreateString("say yes"), V8_PROPERTY_ATTRIBUTE_NONE);

  // One handler serves all four functions. It tells them apart by the name passed to
  // CreateFunction (the first column), while the page reaches them under the second column's
  // property names.
  CefRefPtr<CefV8Handler> handler(new cefV8Handle);
  static const struct {
    const char* function;
    const char* property;
  } kFunctions[] = {
      {"channel", "cefBrowserVersion"},
      {"version", "cefBrowserProductVersion"},
      {"callback", "cefBrowserCallback"},
      {"reload", "cefBrowserReload"},
  };
  for (const auto& f : kFunctions) {
    global->SetValue(f.property, CefV8Value::CreateFunction(f.function, handler),
                     V8_PROPERTY_ATTRIBUTE_NONE);
  }
}

bool cefBrowserApp::OnProcessMessageReceived(CefRefPtr<CefBrowser> browser,
                                             CefProcessId source_process,
                                             CefRefPtr<CefProcessMessage> message) {
  // Any other message, or none, is still reported as handled, with nothing done.
  if (!message || message->GetName() != CefString("func_back")) return true;
  CefRefPtr<CefListValue> entries = message->GetArgumentList();
  const size_t count = entries ? entries->GetSize() : 0;
  if (count == 0) return true;
  // A non-string entry reads as an empty string, so argument positions are kept: entries ('f', 5,
  // 'x') yield f('','x');.
  auto text_at = [&entries](size_t index) {
    return entries->GetType(index) == VTYPE_STRING ? entries->GetString(index).ToWString()
                                                   : std::wstring();
  };
  const std::wstring callee = text_at(0);
  // The first entry becomes the script's unescaped function text; without it there is nothing to
  // call.
  if (callee.empty()) return true;
  std::vector<std::wstring> arguments;
  for (size_t i = 1; i < count; ++i) arguments.push_back(text_at(i));

  const std::wstring script = korvac::BuildCallbackScript(callee, arguments);
  LOG(WARNING) << "func_back:" << korvac::WideToUtf8(script);
  CefRefPtr<CefFrame> main_frame = browser->GetMainFrame();
  if (main_frame) main_frame->ExecuteJavaScript(script, main_frame->GetURL(), 0);
  return true;
}
