#pragma once

#include <windows.h>

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "browser/frame_decoder.h"
#include "browser/frame_impl.h"
#include "include/cef_browser.h"
#include "include/cef_client.h"
#include "browser/js_dialog.h"
#include "protocol/json_util.h"

namespace korvac::runtime {

class BrowserWindow;

// What a page asked for when it opened a window (Page.windowOpen).
struct WindowOpenRequest {
  std::string url;
  std::string name;
  std::vector<std::string> features;
  bool user_gesture = false;
};

// A browser: one engine page target shown in one "CefBrowserWindow". Lives
// on the UI thread; the protocol reader thread and the renderer thread reach
// it only through the members guarded by mutex_ and through posted tasks.
class BrowserImpl : public CefBrowser, public CefBrowserHost {
 public:
  enum class State { Creating, Open, Closing, Closed };

  BrowserImpl(int id, CefRefPtr<CefClient> client, const CefBrowserSettings& settings,
              bool is_popup, HWND opener);
  ~BrowserImpl() override;

  // UI thread: makes the window. False when the window could not be made.
  bool CreateHostWindow(const CefWindowInfo& info);
  // UI thread: the engine page is attached; set it up and start it on url
  // (empty: the page starts itself, as a popup does).
  void AttachTarget(const std::string& target_id, const std::string& session_id,
                    const std::string& url, bool resume);
  // AttachTarget in two steps, for a page that is already running: the
  // session's set-up (with the bridge's bootstrap also run in the current
  // document when asked), then, once the window exists, its size, its
  // pictures and the navigation.
  void BeginAttach(const std::string& target_id, const std::string& session_id,
                   bool in_current_document);
  void FinishAttach(const std::string& url, bool resume);
  std::string session();
  std::string target_id();

  // Reader thread: protocol events of this browser's session.
  void OnSessionEvent(const std::string& method, const Json& params);
  void QueueWindowOpen(WindowOpenRequest request);
  bool TakeWindowOpen(WindowOpenRequest* out);
  bool HasPendingWindowOpen();

  // Renderer and UI threads.
  CefRefPtr<FrameImpl> FrameFor(const std::string& frame_id);
  bool OwnsFrame(const std::string& frame_id);
  int ExecutionContextFor(const std::string& frame_id);
  void SendCommand(const std::string& method, const Json& params);

  // UI thread: window callbacks.
  void OnWindowResized(int width, int height);
  void OnWindowCloseRequested();
  void OnWindowDestroyed();
  void OnTitle(const std::wstring& title);
  void DispatchInput(const std::string& method, const Json& params);
  const Picture* picture() const { return picture_.width ? &picture_ : nullptr; }
  // A picture was drawn into the window; counted once per new picture.
  void OnPainted();
  unsigned painted_frames() const { return painted_frames_; }
  LONGLONG last_frame_time() const { return last_frame_time_; }
  // Engine gone: close as the user would, without the engine.
  void CloseForEngineLoss();

  CefRefPtr<CefClient> client() { return client_; }
  State state() const { return state_; }
  HWND hwnd() const { return hwnd_; }

  // CefBrowser
  CefRefPtr<CefBrowserHost> GetHost() override { return this; }
  bool CanGoBack() override { return false; }
  void GoBack() override;
  bool CanGoForward() override { return false; }
  void GoForward() override;
  bool IsLoading() override;
  void Reload() override;
  void ReloadIgnoreCache() override;
  void StopLoad() override;
  int GetIdentifier() override { return id_; }
  bool IsSame(CefRefPtr<CefBrowser> that) override;
  bool IsPopup() override { return is_popup_; }
  bool HasDocument() override;
  CefRefPtr<CefFrame> GetMainFrame() override;
  CefRefPtr<CefFrame> GetFocusedFrame() override { return GetMainFrame(); }
  CefRefPtr<CefFrame> GetFrame(int64 identifier) override;
  CefRefPtr<CefFrame> GetFrame(const CefString& name) override;
  size_t GetFrameCount() override;
  void GetFrameIdentifiers(std::vector<int64>& identifiers) override;
  void GetFrameNames(std::vector<CefString>& names) override;
  bool SendProcessMessage(CefProcessId target_process,
                          CefRefPtr<CefProcessMessage> message) override;

  // CefBrowserHost
  CefRefPtr<CefBrowser> GetBrowser() override { return this; }
  void CloseBrowser(bool force_close) override;
  bool TryCloseBrowser() override;
  void SetFocus(bool focus) override;
  CefWindowHandle GetWindowHandle() override { return hwnd_; }
  CefWindowHandle GetOpenerWindowHandle() override { return opener_; }
  bool HasView() override { return false; }
  CefRefPtr<CefClient> GetClient() override { return client_; }
  CefRefPtr<CefRequestContext> GetRequestContext() override;
  double GetZoomLevel() override { return 0; }
  void SetZoomLevel(double) override {}
  void StartDownload(const CefString& url) override;
  void WasResized() override;
  void WasHidden(bool hidden) override;
  void Invalidate() override;

 private:
  void HandleOnUi(const std::string& method, const Json& params);
  void OnScreencastFrame(const Json& params);
  void PaintPending();
  void ApplyViewport();
  void StartScreencast();
  void StartClose(bool force);
  void OpenDialog(const Json& params);
  void AnswerDialog(bool accept, const std::wstring& text);
  void ReportLoadError(const std::string& frame_id, cef_errorcode_t code, const std::string& text,
                       const std::string& url);

  const int id_;
  CefRefPtr<CefClient> client_;
  CefBrowserSettings settings_;
  const bool is_popup_;
  const HWND opener_;
  HWND hwnd_ = nullptr;
  std::unique_ptr<BrowserWindow> window_;
  State state_ = State::Creating;
  bool has_document_ = false;
  bool loading_ = false;
  int width_ = 0, height_ = 0;
  Picture picture_;
  Picture spare_picture_;  // the one before, whose memory the next one takes
  bool picture_fresh_ = false;  // decoded, not drawn yet
  unsigned painted_frames_ = 0;
  LONGLONG last_frame_time_ = 0;  // QueryPerformanceCounter at the last new picture
  std::unique_ptr<FrameDecoder> decoder_;
  std::unique_ptr<JsDialog> dialog_;  // the page's open dialog
  int dialogs_shown_ = 0;             // by the current document
  bool dialogs_blocked_ = false;      // the user asked for no more of them

  std::mutex mutex_;  // guards the members below
  std::string target_id_;
  std::atomic<bool> screencasting_{false};
  std::string session_;
  std::map<std::string, CefRefPtr<FrameImpl>> frames_;
  std::map<std::string, int> execution_contexts_;
  std::map<std::string, std::pair<std::string, std::string>>
      document_requests_;  // id -> frame, url
  std::deque<WindowOpenRequest> window_opens_;
  std::string pending_frame_;  // latest screencast picture not yet painted
  long long pending_frame_ack_ = 0;
  bool paint_posted_ = false;
  int64 next_frame_identifier_ = 1;
  IMPLEMENT_REFCOUNTING(BrowserImpl);
};

}  // namespace korvac::runtime
