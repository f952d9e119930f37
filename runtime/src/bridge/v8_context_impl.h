#pragma once

#include <map>
#include <string>

#include "bridge/v8_value_impl.h"
#include "include/cef_browser.h"
#include "include/cef_v8.h"
#include "protocol/json_util.h"

namespace korvac::runtime {

// One page context (a frame's document), lives on the renderer thread.
// Property writes on its global object are queued and handed to the page
// with the next bridge answer of this context.
class V8ContextImpl : public CefV8Context {
 public:
  V8ContextImpl(int id, CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame);

  int id() const { return id_; }
  void Invalidate() { valid_ = false; }

  // Queued definitions for the page, taken by the bridge answer.
  Json TakeDefinitions();
  void Define(const std::wstring& key, CefRefPtr<V8ValueImpl> value, int attribute);
  void Delete(const std::wstring& key);
  int RegisterFunction(CefRefPtr<V8ValueImpl> function);
  CefRefPtr<V8ValueImpl> FindFunction(int id);

  CefRefPtr<CefTaskRunner> GetTaskRunner() override { return nullptr; }
  bool IsValid() override { return valid_; }
  CefRefPtr<CefBrowser> GetBrowser() override { return browser_; }
  CefRefPtr<CefFrame> GetFrame() override { return frame_; }
  CefRefPtr<CefV8Value> GetGlobal() override { return global_.get(); }
  bool Enter() override;
  bool Exit() override;
  bool IsSame(CefRefPtr<CefV8Context> that) override { return that.get() == this; }
  bool Eval(const CefString& code, const CefString& script_url, int start_line,
            CefRefPtr<CefV8Value>& retval, CefRefPtr<CefV8Exception>& exception) override;

  // The context whose script is running on the renderer thread right now.
  static CefRefPtr<V8ContextImpl> Current();
  static void SetCurrent(V8ContextImpl* context);

 private:
  int id_;
  bool valid_ = true;
  CefRefPtr<CefBrowser> browser_;
  CefRefPtr<CefFrame> frame_;
  CefRefPtr<V8ValueImpl> global_;
  Json definitions_ = Json::array();
  std::map<int, CefRefPtr<V8ValueImpl>> functions_;
  std::map<V8ValueImpl*, int> function_ids_;
  IMPLEMENT_REFCOUNTING(V8ContextImpl);
};

}  // namespace korvac::runtime
