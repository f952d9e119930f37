/*
 * Runtime is a single instance made by Initialize and removed by Shutdown, which calls Stop before
 * deleting it. Start builds the threads, runs the client's app handlers, launches the engine and
 * opens the protocol connection. The engine's events then reach OnEvent, which hands each one to a
 * browser by its session, to the bridge, or to the download manager. Browsers and their sessions
 * live in router_, and client callbacks are mostly posted to the UI or renderer thread.
 */
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "browser/browser_impl.h"
#include "include/cef_app.h"
#include "include/korvac_start_failure.h"
#include "lifecycle/target_router.h"
#include "lifecycle/task_queue.h"
#include "lifecycle/ui_thread.h"
#include "protocol/devtools_client.h"
#include "protocol/engine_process.h"

namespace korvac::runtime {

class Bridge;
class DownloadManager;

// The runtime between CefInitialize and CefShutdown: its threads, the engine
// and the connection to it, and the open browsers; it starts and stops them
// and hands the engine's events to their owners.
class Runtime {
 public:
  static Runtime* Get();

  // Returns false and leaves the existing runtime alone when one is already made. Otherwise it
  // returns Start's result; the runtime stays made even when that is false, so Shutdown is still
  // needed.
  static bool Initialize(const CefSettings& settings, CefRefPtr<CefApp> app);
  static void Shutdown();

  UiThread& ui() { return *ui_; }
  WorkerThread& renderer() { return *renderer_; }
  WorkerThread& background() { return *background_; }
  DevToolsClient& devtools() { return devtools_; }
  Bridge& bridge() { return *bridge_; }
  DownloadManager& downloads() { return *downloads_; }
  // False after a failed start, once OnEngineLost has run, and from Stop on. CreateBrowser and
  // OnPopupAttached check it before using the engine.
  bool engine_alive() const { return engine_alive_; }
  // Why Start failed: a korvac_start_failure_t.
  int start_failure() const { return start_failure_; }
  CefRefPtr<CefApp> app() { return app_; }
  CefRefPtr<CefRenderProcessHandler> render_handler() { return render_handler_; }
  const std::wstring& download_folder() const { return download_folder_; }
  // The client's locale ("zh-CN"), empty when it set none.
  const std::wstring& locale() const { return locale_; }

  // UI thread. Returns the browser at once; its page follows asynchronously.
  CefRefPtr<BrowserImpl> CreateBrowser(const CefWindowInfo& info, CefRefPtr<CefClient> client,
                                       const std::string& url, const CefBrowserSettings& settings);
  void ForgetBrowser(BrowserImpl* browser);
  std::vector<CefRefPtr<BrowserImpl>> Browsers();
  CefRefPtr<BrowserImpl> BrowserForSession(const std::string& session);
  CefRefPtr<BrowserImpl> BrowserForTarget(const std::string& target_id);
  CefRefPtr<BrowserImpl> BrowserForFrame(const std::string& frame_id);
  void QuitMessageLoop();

 private:
  Runtime() = default;
  bool Start(const CefSettings& settings, CefRefPtr<CefApp> app);
  void Stop();
  bool StartEngine(const CefSettings& settings);
  void OnEvent(const std::string& method, const Json& params, const std::string& session);
  void OnAttached(const Json& params);
  void OnPopupAttached(const std::string& target_id, const std::string& session,
                       const std::string& opener_id, const std::string& url);
  void DiscardPopup(const std::string& target_id, const std::string& session);
  void OnEngineLost();

  std::unique_ptr<UiThread> ui_;
  std::unique_ptr<WorkerThread> renderer_;
  std::unique_ptr<WorkerThread> background_;
  std::unique_ptr<Bridge> bridge_;
  std::unique_ptr<DownloadManager> downloads_;
  DevToolsClient devtools_;
  EngineProcess engine_;
  // Atomic because OnEngineLost, called back by the protocol client, clears it while other threads
  // read it.
  std::atomic<bool> engine_alive_{false};
  // KORVAC_START_NO_ENGINE when no engine was found, or KORVAC_START_ENGINE_FAILED when one was
  // found but did not start or answer.
  int start_failure_ = KORVAC_START_OK;
  CefRefPtr<CefApp> app_;
  CefRefPtr<CefBrowserProcessHandler> browser_handler_;
  CefRefPtr<CefRenderProcessHandler> render_handler_;
  std::wstring download_folder_;
  std::wstring locale_;
  // One sequence, starting at 1, is shared by browsers and popups. An id is used up even when its
  // window cannot be made.
  int next_browser_id_ = 1;

  TargetRouter router_;
};

}  // namespace korvac::runtime
