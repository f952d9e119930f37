#pragma once

#include "include/cef_base.h"
#include "include/cef_command_line.h"
#include "include/cef_values.h"

class CefPrintHandler : public virtual CefBaseRefCounted {};

// Browser-side application callbacks, on the UI thread unless noted.
class CefBrowserProcessHandler : public virtual CefBaseRefCounted {
 public:
  virtual void OnContextInitialized() {}
  // Sees, and may change, the engine's command line before it starts.
  virtual void OnBeforeChildProcessLaunch(CefRefPtr<CefCommandLine> command_line) {}
  virtual void OnRenderProcessThreadCreated(CefRefPtr<CefListValue> extra_info) {}
  virtual CefRefPtr<CefPrintHandler> GetPrintHandler() { return nullptr; }
  virtual void OnScheduleMessagePumpWork(int64 delay_ms) {}
};
