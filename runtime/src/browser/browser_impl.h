#pragma once

#include <windows.h>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "browser/close_state.h"
#include "browser/exact_picture.h"
#include "browser/frame_impl.h"
#include "browser/frame_registry.h"
#include "browser/js_dialog.h"
#include "browser/load_error_tracker.h"
#include "browser/screencast_pipeline.h"
#include "include/cef_browser.h"
#include "include/cef_client.h"
#include "page_input/page_input.h"
#include "pickers/page_pickers.h"
#include "pickers/page_world.h"
#include "protocol/event_dispatcher.h"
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

// A browser: the API object of one engine page target shown in one
// "CefBrowserWindow", put together from the parts below.
//
// Threads: it lives on the UI thread, which alone changes its state. The
// protocol reader thread and the renderer thread (where the client's render
// handler runs and calls the API's getters) reach it through its parts that
// take a lock of their own (frames, load errors, screencast hand-over), the
// members guarded by mutex_, atomics for the few plain values the API reads
// (close state, document, loading), and tasks posted to the UI thread.
// Locks rather than confinement with messages: the API's getters answer at
// once, while a getter that asked the UI thread and waited would stall the
// renderer for as long as the UI thread is busy (a dialog's modal loop, a
// client's slow handler) and deadlock should the UI thread ever wait on the
// renderer. hwnd_ is set once, on the UI thread, before the renderer thread
// hears of the browser; the reader thread never reads it.
class BrowserImpl : public CefBrowser, public CefBrowserHost {
 public:
  using State = CloseState::State;

  BrowserImpl(int id, CefRefPtr<CefClient> client, bool is_popup, HWND opener);
  ~BrowserImpl() override;

  // UI thread, before the window is made: takes the size of the page from
  // the window info, so that the page can be navigated while the window is
  // made. False when the info leaves the window's size to the system.
  bool ExpectWindow(const CefWindowInfo& info);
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
  // A failure is logged, then given to on_failure (the error), if set.
  void SendCommand(const std::string& method, const Json& params,
                   std::function<void(const Json& error)> on_failure = nullptr);

  // UI thread: window callbacks.
  void OnWindowResized(int width, int height);
  void OnWindowCloseRequested();
  void OnWindowDestroyed();
  // Destroys the window now, without asking the client.
  void DestroyHostWindow();
  void OnTitle(const std::wstring& title);
  void DispatchInput(const std::string& method, const Json& params);
  const Picture* picture() const { return screencast_.picture(); }
  // A picture was drawn into the window; counted once per new picture.
  void OnPainted();
  unsigned painted_frames() const { return screencast_.painted_frames(); }
  LONGLONG last_frame_time() const { return screencast_.last_frame_time(); }
  // Any thread: a bridge call of the page is under way, its thread waiting
  // on the answer, while the token (or a copy of it) lives.
  std::shared_ptr<void> BridgeCallUnderWay();
  // QueryPerformanceCounter when the page's exact picture was drawn; 0 while
  // the window shows a screencast picture.
  LONGLONG exact_picture_time() const { return exact_.painted_at(); }
  // Engine gone: close as the user would, without the engine.
  void CloseForEngineLoss();

  CefRefPtr<CefClient> client() { return client_; }
  State state() const { return close_.state(); }
  // The runtime's own script world in the page, which the features below
  // share.
  PageWorld& world() { return world_; }
  // Select lists and file choosers of the page.
  PagePickers& pickers() { return *pickers_; }
  // Clipboard, context menu, cursor, tooltips and input method.
  PageInput& page_input() { return *page_input_; }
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
  // Handlers of the session's events, on the reader thread and on the UI
  // thread.
  void RegisterEvents();
  void OnUiEvent(const std::string& method, const Json& params);
  void OnWindowOpen(const Json& params);
  void OnLoadingFailed(const Json& params);
  void OnFrameNavigated(const Json& params);
  // Reader thread: a frame's address, name and parent as the engine reports
  // them, taken in before any later message of the engine is handled.
  void NoteFrame(const std::string& method, const Json& params);
  void OnFrameDetached(const Json& params);
  void OnLoadingChanged(const Json& params, bool now_loading);
  void PaintPending();
  // The start's timeline: a picture taken, decoded or painted.
  void NotePicture(const char* what);
  void ApplyViewport();
  // The window's size to the page, and pictures of the new size asked for.
  void ChangeViewport();
  // browser_exact_picture.cpp
  void CaptureWhenStill(uint64_t generation);
  void CaptureExactPicture(uint64_t generation);
  void EndExactPicture(uint64_t capture, std::shared_ptr<Picture> picture, bool timed_out = false);
  // Asks for pictures; a start the engine refuses (it does so while a
  // navigation is about to commit) is made again, every kScreencastRetryMs,
  // until it is taken, a newer start is made or the browser closes.
  void StartScreencast(int retries = kScreencastRetries);
  static constexpr int kScreencastRetries = 50;
  static constexpr int kScreencastRetryMs = 100;
  void StartClose(bool force);
  void CarryOut(CloseState::Action action);
  void OpenDialog(const Json& params);
  void AnswerDialog(bool accept, const std::wstring& text);
  void ReportLoadError(const LoadErrorTracker::Failure& failure);

  const int id_;
  CefRefPtr<CefClient> client_;
  const bool is_popup_;
  const HWND opener_;
  HWND hwnd_ = nullptr;
  std::unique_ptr<BrowserWindow> window_;
  CloseState close_;
  std::atomic<bool> has_document_{false};
  std::atomic<unsigned> screencast_starts_{0};
  std::atomic<bool> loading_{false};
  int width_ = 0, height_ = 0;
  std::unique_ptr<JsDialog> dialog_;  // the page's open dialog
  PageWorld world_{this};             // before the features that add to it
  std::unique_ptr<PagePickers> pickers_;
  std::unique_ptr<PageInput> page_input_;
  int dialogs_shown_ = 0;             // by the current document
  bool dialogs_blocked_ = false;      // the user asked for no more of them

  EventDispatcher reader_events_;  // handled on the protocol reader thread
  EventDispatcher ui_events_;      // posted to the UI thread
  FrameRegistry frames_{this};
  LoadErrorTracker load_errors_;
  ScreencastPipeline screencast_;
  ExactPicture exact_;                // UI thread
  std::atomic<int> bridge_calls_{0};  // under way (BridgeCallUnderWay)

  std::mutex mutex_;  // guards the members below
  std::string session_;
  std::deque<WindowOpenRequest> window_opens_;
  IMPLEMENT_REFCOUNTING(BrowserImpl);
};

}  // namespace korvac::runtime
