#pragma once

#include "include/cef_base.h"
#include "include/cef_browser.h"

// Resource requests keep the engine's default behaviour; the runtime reports
// the end of a page's renderer here.
class CefRequestHandler : public virtual CefBaseRefCounted {
 public:
  typedef cef_termination_status_t TerminationStatus;

  virtual void OnRenderProcessTerminated(CefRefPtr<CefBrowser> browser, TerminationStatus status) {}
};
