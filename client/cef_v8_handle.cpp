/*
 * Answers the page's bridge calls in the render process. Channel and version return values
 * directly. Callback forwards one string to the browser process as a msg_from_render message.
 * Reload reloads the calling page's browser, bypassing the cache. The browser is found through the
 * V8 context that is current during the call.
 */
#include "client/cef_v8_handle.h"

#include <cwchar>

#include "client/product_version.h"
#include "include/base/cef_logging.h"
#include "include/cef_browser.h"
#include "include/cef_process_message.h"

namespace {

CefRefPtr<CefBrowser> CurrentBrowser() {
  CefRefPtr<CefV8Context> context = CefV8Context::GetCurrentContext();
  return context ? context->GetBrowser() : nullptr;
}

}  // namespace

bool cefV8Handle::Execute(const CefString& name, CefRefPtr<CefV8Value> object,
                          const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval,
                          CefString& exception) {
  if (name == CefString("channel")) {
    // The channel number the front end was built for; the command line's
    // "gchannel" does not change it.
    const int channel = static_cast<int>(std::wcstol(L"101", nullptr, 10));
    retval = CefV8Value::CreateInt(channel);
    LOG(INFO) << "+++++++++++++++++++++++++++" << channel;
    return true;
  }
  if (name == CefString("version")) {
    retval = CefV8Value::CreateString(korvac::RunningProductVersion());
    return true;
  }
  if (name == CefString("callback")) {
    CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create("msg_from_render");
    // Only a call with exactly one argument fills the message, and a non-string argument sends an
    // empty string. A call with any other count still sends the message, with an empty list.
    if (arguments.size() == 1) {
      const CefRefPtr<CefV8Value>& text = arguments[0];
      message->GetArgumentList()->SetString(
          0, text && text->IsString() ? text->GetStringValue() : CefString());
    }
    if (CefRefPtr<CefBrowser> browser = CurrentBrowser()) {
      browser->SendProcessMessage(PID_BROWSER, message);
    }
    return true;
  }
  if (name == CefString("reload")) {
    if (CefRefPtr<CefBrowser> browser = CurrentBrowser()) browser->ReloadIgnoreCache();
    return true;
  }
  return false;
}
