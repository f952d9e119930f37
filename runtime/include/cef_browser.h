/*
 * Interfaces of a browser and its host. CefBrowser covers navigation, frames and messages to
 * another process. CefBrowserHost, reached through GetHost, owns the window, focus, zoom and
 * closing, and creates browsers through its static functions.
 */
#pragma once

#include <vector>

#include "include/cef_base.h"
#include "include/cef_frame.h"
#include "include/cef_process_message.h"
#include "include/cef_request_context.h"

// Declared ahead because CefBrowser returns a host, and the host hands back its client, before
// either class is defined.
class CefBrowserHost;
class CefClient;

// A browser: one page with its frames, shown in one window.
class CefBrowser : public virtual CefBaseRefCounted {
 public:
  virtual CefRefPtr<CefBrowserHost> GetHost() = 0;
  virtual bool CanGoBack() = 0;
  virtual void GoBack() = 0;
  virtual bool CanGoForward() = 0;
  virtual void GoForward() = 0;
  virtual bool IsLoading() = 0;
  virtual void Reload() = 0;
  virtual void ReloadIgnoreCache() = 0;
  virtual void StopLoad() = 0;
  virtual int GetIdentifier() = 0;
  virtual bool IsSame(CefRefPtr<CefBrowser> that) = 0;
  virtual bool IsPopup() = 0;
  virtual bool HasDocument() = 0;
  virtual CefRefPtr<CefFrame> GetMainFrame() = 0;
  virtual CefRefPtr<CefFrame> GetFocusedFrame() = 0;
  // Frames can be looked up by numeric identifier or by name. GetFrameIdentifiers and
  // GetFrameNames fill a vector that the caller supplies.
  virtual CefRefPtr<CefFrame> GetFrame(int64 identifier) = 0;
  virtual CefRefPtr<CefFrame> GetFrame(const CefString& name) = 0;
  virtual size_t GetFrameCount() = 0;
  virtual void GetFrameIdentifiers(std::vector<int64>& identifiers) = 0;
  virtual void GetFrameNames(std::vector<CefString>& names) = 0;
  // Delivered asynchronously on the target side's thread.
  virtual bool SendProcessMessage(CefProcessId target_process,
                                  CefRefPtr<CefProcessMessage> message) = 0;
};

// The browser's window and its life on the UI thread.
class CefBrowserHost : public virtual CefBaseRefCounted {
 public:
  // Asynchronous: the client hears of the new browser in OnAfterCreated.
  CEF_EXPORT static bool CreateBrowser(const CefWindowInfo& windowInfo, CefRefPtr<CefClient> client,
                                       const CefString& url, const CefBrowserSettings& settings,
                                       CefRefPtr<CefRequestContext> request_context);
  // Unlike CreateBrowser, this returns the new browser to the caller.
  CEF_EXPORT static CefRefPtr<CefBrowser> CreateBrowserSync(
      const CefWindowInfo& windowInfo, CefRefPtr<CefClient> client, const CefString& url,
      const CefBrowserSettings& settings, CefRefPtr<CefRequestContext> request_context);

  // Host and browser reach each other: GetHost goes one way and GetBrowser the other.
  virtual CefRefPtr<CefBrowser> GetBrowser() = 0;
  // Asks the page's unload handlers first unless force_close is set.
  virtual void CloseBrowser(bool force_close) = 0;
  virtual bool TryCloseBrowser() = 0;
  virtual void SetFocus(bool focus) = 0;
  virtual CefWindowHandle GetWindowHandle() = 0;
  virtual CefWindowHandle GetOpenerWindowHandle() = 0;
  virtual bool HasView() = 0;
  virtual CefRefPtr<CefClient> GetClient() = 0;
  virtual CefRefPtr<CefRequestContext> GetRequestContext() = 0;
  // Zoom is a double level, read and set through the host rather than the browser.
  virtual double GetZoomLevel() = 0;
  virtual void SetZoomLevel(double zoomLevel) = 0;
  virtual void StartDownload(const CefString& url) = 0;
  virtual void WasResized() = 0;
  virtual void WasHidden(bool hidden) = 0;
  virtual void Invalidate() = 0;
};
