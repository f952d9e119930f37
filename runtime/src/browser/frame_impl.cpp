/*
 * A CefFrame backed by an engine frame id, whose commands go out through the owning browser's
 * SendCommand. mutex_ guards every changing field; methods copy browser_ under the lock and call
 * outside it, so a concurrent Detach leaves the copied reference usable for that call. Detach
 * drops the browser and makes IsValid false. LoadString and OnNavigated together let a frame
 * report the address given to LoadString while its document actually came from a data URL.
 */
#include "browser/frame_impl.h"

#include "bridge/bridge.h"
#include "browser/browser_impl.h"
#include "common/text.h"
#include "include/base/cef_logging.h"
#include "lifecycle/runtime.h"
#include "protocol/base64.h"

namespace korvac::runtime {

FrameImpl::FrameImpl(BrowserImpl* browser, std::string frame_id, int64 identifier, bool is_main)
    : browser_(browser),
      frame_id_(std::move(frame_id)),
      identifier_(identifier),
      is_main_(is_main) {}

FrameImpl::~FrameImpl() = default;

void FrameImpl::SetName(const std::wstring& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  name_ = name;
}

void FrameImpl::SetParent(const std::string& parent_id) {
  std::lock_guard<std::mutex> lock(mutex_);
  parent_id_ = parent_id;
}

std::string FrameImpl::parent_id() {
  std::lock_guard<std::mutex> lock(mutex_);
  return parent_id_;
}

// Arms the mapping that OnNavigated keeps until one further commit follows the carrier's own.
void FrameImpl::ExpectVirtualUrl(const std::string& carrier, const std::wstring& shown) {
  std::lock_guard<std::mutex> lock(mutex_);
  carrier_url_ = carrier;
  virtual_url_ = shown;
  carrier_committed_ = false;
}

unsigned long long FrameImpl::commits() {
  std::lock_guard<std::mutex> lock(mutex_);
  return commits_;
}

void FrameImpl::OnNavigated(const std::string& url) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++commits_;
  if (!carrier_url_.empty()) {
    if (url == carrier_url_) {
      url_ = virtual_url_;
      carrier_committed_ = true;
      return;
    }
    // A commit that was already on its way (an error page) does not end the
    // pending document; one after it does.
    if (!carrier_committed_) {
      url_ = Utf8ToWide(url);
      return;
    }
  }
  carrier_url_.clear();
  virtual_url_.clear();
  carrier_committed_ = false;
  url_ = Utf8ToWide(url);
}

void FrameImpl::Detach() {
  std::lock_guard<std::mutex> lock(mutex_);
  detached_ = true;
  browser_ = nullptr;
}

bool FrameImpl::IsValid() {
  std::lock_guard<std::mutex> lock(mutex_);
  return !detached_;
}

void FrameImpl::LoadURL(const CefString& url) {
  CefRefPtr<BrowserImpl> browser;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Copied under the lock so that SendCommand runs without mutex_ held.
    browser = browser_;
  }
  if (browser)
    browser->SendCommand("Page.navigate", {{"url", url.ToString()}, {"frameId", frame_id_}});
}

void FrameImpl::LoadString(const CefString& string_val, const CefString& url) {
  CefRefPtr<BrowserImpl> browser;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    browser = browser_;
  }
  if (!browser) return;
  // A document of our own carried by a data URL: it replaces the frame's
  // document the way a navigation does, so its script gets a fresh context.
  std::string carrier =
      "data:text/html;charset=utf-8;base64," + Base64Encode(string_val.ToString());
  ExpectVirtualUrl(carrier, url.ToWString());
  browser->SendCommand("Page.navigate", {{"url", carrier}, {"frameId", frame_id_}});
}

void FrameImpl::ExecuteJavaScript(const CefString& code, const CefString& script_url,
                                  int start_line) {
  CefRefPtr<BrowserImpl> browser;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    browser = browser_;
  }
  if (!browser) return;
  std::string source = code.ToString();
  std::string url = script_url.ToString();
  // A line break in the URL would end the //# comment and leave the rest of it as script, so such
  // URLs get no sourceURL.
  if (!url.empty() && url.find_first_of("\r\n") == std::string::npos)
    source += "\n//# sourceURL=" + url;
  (void)start_line;
  Json params = {{"expression", source}, {"silent", true}, {"returnByValue", false}};
  // A positive context id targets the frame's script context; the main frame without one evaluates
  // in the page's default context, and a subframe without one is dropped.
  int context = browser->ExecutionContextFor(frame_id_);
  if (context > 0) {
    params["contextId"] = context;
  } else if (!is_main_) {
    LOG(WARNING) << "ExecuteJavaScript: the frame has no script context yet";
    return;
  }
  browser->SendCommand("Runtime.evaluate", params);
}

CefString FrameImpl::GetName() {
  std::lock_guard<std::mutex> lock(mutex_);
  return name_;
}

CefRefPtr<CefFrame> FrameImpl::GetParent() {
  CefRefPtr<BrowserImpl> browser;
  std::string parent;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    browser = browser_;
    parent = parent_id_;
  }
  if (!browser || parent.empty()) return nullptr;
  // Null for a detached frame and for one without a parent id.
  return browser->FrameFor(parent).get();
}

CefString FrameImpl::GetURL() {
  std::lock_guard<std::mutex> lock(mutex_);
  return url_;
}

CefRefPtr<CefBrowser> FrameImpl::GetBrowser() {
  std::lock_guard<std::mutex> lock(mutex_);
  return browser_.get();
}

CefRefPtr<CefV8Context> FrameImpl::GetV8Context() {
  Runtime* runtime = Runtime::Get();
  // V8 contexts exist only on the renderer thread; elsewhere the result is null.
  if (!runtime || !runtime->renderer().IsCurrent()) return nullptr;
  CefRefPtr<BrowserImpl> browser;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    browser = browser_;
  }
  if (!browser) return nullptr;
  return runtime->bridge().ContextForFrame(browser->GetIdentifier(), frame_id_).get();
}

void FrameImpl::Command(const char* name) {
  ExecuteJavaScript(std::string("document.execCommand('") + name + "')", CefString(), 0);
}

}  // namespace korvac::runtime
