#pragma once

#include "include/cef_base.h"
#include "include/cef_browser_process_handler.h"
#include "include/cef_command_line.h"
#include "include/cef_render_process_handler.h"

class CefApp;

class CefSchemeRegistrar : public CefBaseScoped {
 public:
  virtual bool AddCustomScheme(const CefString& scheme_name, bool is_standard, bool is_local,
                               bool is_display_isolated, bool is_secure, bool is_cors_enabled,
                               bool is_csp_bypassing) = 0;
};

class CefResourceBundleHandler : public virtual CefBaseRefCounted {};

// Process-wide callbacks of the embedding application.
class CefApp : public virtual CefBaseRefCounted {
 public:
  // process_type is empty in the browser process.
  virtual void OnBeforeCommandLineProcessing(const CefString& process_type,
                                             CefRefPtr<CefCommandLine> command_line) {}
  virtual void OnRegisterCustomSchemes(CefRawPtr<CefSchemeRegistrar> registrar) {}
  virtual CefRefPtr<CefResourceBundleHandler> GetResourceBundleHandler() { return nullptr; }
  virtual CefRefPtr<CefBrowserProcessHandler> GetBrowserProcessHandler() { return nullptr; }
  virtual CefRefPtr<CefRenderProcessHandler> GetRenderProcessHandler() { return nullptr; }
};

// Returns -1 in the browser process; in a sub-process it runs that process
// and returns its exit code. This runtime starts no sub-processes of the
// client, so the client's own process is always the browser process.
CEF_EXPORT int CefExecuteProcess(const CefMainArgs& args, CefRefPtr<CefApp> application,
                                 void* windows_sandbox_info);
CEF_EXPORT bool CefInitialize(const CefMainArgs& args, const CefSettings& settings,
                              CefRefPtr<CefApp> application, void* windows_sandbox_info);
CEF_EXPORT void CefShutdown();
CEF_EXPORT void CefDoMessageLoopWork();
CEF_EXPORT void CefRunMessageLoop();
CEF_EXPORT void CefQuitMessageLoop();
CEF_EXPORT void CefSetOSModalLoop(bool osModalLoop);
CEF_EXPORT void CefEnableHighDPISupport();
