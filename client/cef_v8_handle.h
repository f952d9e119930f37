#pragma once

#include "include/cef_v8.h"

// Serves the four bridge functions of one page context, dispatching on the
// function's own name ("channel", "version", "callback", "reload"), never on
// the property that holds it. Keeps no state.
class cefV8Handle : public CefV8Handler {
 public:
  cefV8Handle() = default;

  bool Execute(const CefString& name, CefRefPtr<CefV8Value> object, const CefV8ValueList& arguments,
               CefRefPtr<CefV8Value>& retval, CefString& exception) override;

 private:
  IMPLEMENT_REFCOUNTING(cefV8Handle);
};
