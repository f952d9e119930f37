#include "lifecycle/runtime.h"

#include <shlobj.h>

#include <utility>

#include "bridge/bridge.h"
#include "browser/browser_window.h"
#include "browser/download_manager.h"
#include "browser/popup_features.h"
#include "common/text.h"
#include "include/base/cef_logging.h"
#include "lifecycle/log_sink.h"
#include "lifecycle/start_timeline.h"
#include "protocol/engine_command_line.h"
#include "values/list_value_impl.h"

namespace korvac::runtime {
namespace {

Runtime* g_runtime = nullptr;

constexpr DWORD kEngineStartTimeoutMs = 30000;
// How long the engine is given to answer its close, and then to end.
constexpr DWORD kEngineCloseTimeoutMs = 3000;

std::wstring StringOf(const cef_string_t& s) { return std::wstring(s.str ? s.str : L"", s.length); }

}  // namespace

Runtime* Runtime::Get() { return g_runtime; }

bool Runtime::Initialize(const CefSettings& settings, CefRefPtr<CefApp> app) {
  if (g_runtime) return false;
  g_runtime = new Runtime();
  return g_runtime->Start(settings, app);
}

void Runtime::Shutdown() {
  if (!g_runtime) return;
  g_runtime->Stop();
  delete g_runtime;
  g_runtime = nullptr;
}

bool Runtime::Start(const CefSettings& settings, CefRefPtr<CefApp> app) {
  LogSink::Configure(StringOf(settings.log_file), settings.log_severity);
  app_ = app;
  ui_ = std::make_unique<UiThread>();
  renderer_ = std::make_unique<WorkerThread>();
  background_ = std::make_unique<WorkerThread>();
  bridge_ = std::make_unique<Bridge>();
  downloads_ = std::make_unique<DownloadManager>();

  CefRefPtr<CefCommandLine> global = CefCommandLine::GetGlobalCommandLine();
  if (app_) {
    app_->OnBeforeCommandLineProcessing(CefString(), global);
    browser_handler_ = app_->GetBrowserProcessHandler();
    render_handler_ = app_->GetRenderProcessHandler();
  }
  CefRefPtr<CefListValue> extra = CefListValue::Create();
  if (browser_handler_) browser_handler_->OnRenderProcessThreadCreated(extra);
  if (render_handler_) {
    CefRefPtr<CefListValue> copy = extra->Copy();
    static_cast<ListValueImpl*>(copy.get())->MakeReadOnly();
    CefRefPtr<CefRenderProcessHandler> render = render_handler_;
    renderer_->Post([render, copy] {
      render->OnRenderThreadCreated(copy);
      render->OnWebKitInitialized();
    });
  }

  start_timeline::Mark("threads ready");
  engine_alive_ = StartEngine(settings);
  if (!engine_alive_ && start_failure_ == KORVAC_START_OK) start_failure_ = KORVAC_START_ENGINE_FAILED;
  CefRefPtr<CefBrowserProcessHandler> handler = browser_handler_;
  ui_->Post([handler] {
    if (handler) handler->OnContextInitialized();
  });
  if (!engine_alive_) {
    // Without an engine every browser closes as it opens; a client that opens
    // none must not wait for one either.
    ui_->Post([] {
      Runtime* r = Runtime::Get();
      if (r && r->Browsers().empty()) r->QuitMessageLoop();
    });
  }
  return engine_alive_;
}

bool Runtime::StartEngine(const CefSettings& settings) {
  std::wstring engine = EngineProcess::FindEngine();
  start_timeline::Mark("engine found");
  if (engine.empty()) {
    LOG(ERROR) << "No browser engine was found";
    start_failure_ = KORVAC_START_NO_ENGINE;
    return false;
  }
  std::wstring profile = StringOf(settings.cache_path);
  if (profile.empty()) {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    profile = std::wstring(temp) + L"korvac-runtime-" + std::to_wstring(GetCurrentProcessId());
  }
  while (!profile.empty() && (profile.back() == L'\\' || profile.back() == L'/'))
    profile.pop_back();
  SHCreateDirectoryExW(nullptr, profile.c_str(), nullptr);
  download_folder_ = profile + L"\\Downloads.partial";
  SHCreateDirectoryExW(nullptr, download_folder_.c_str(), nullptr);

  EngineOptions options;
  options.program = engine;
  options.profile = EngineProcess::EnginePath(profile);
  options.locale = locale_ = StringOf(settings.locale);
  options.user_agent = StringOf(settings.user_agent);
  options.ignore_certificate_errors = settings.ignore_certificate_errors != 0;
  options.under_wine = EngineProcess::UnderWine();
  CefRefPtr<CommandLineImpl> line = BuildEngineCommandLine(
      options, *static_cast<CommandLineImpl*>(CefCommandLine::GetGlobalCommandLine().get()));
  if (browser_handler_) browser_handler_->OnBeforeChildProcessLaunch(line.get());

  start_timeline::Mark("engine command line made");
  if (!engine_.Start(line, devtools_.channel())) return false;
  start_timeline::Mark("engine process created");
  devtools_.Start(
      [this](const std::string& m, const Json& p, const std::string& s) { OnEvent(m, p, s); },
      [this] { OnEngineLost(); });
  // The first answer says the engine is up. The set-up that follows it is
  // sent along: the engine takes its commands in order.
  DevToolsClient::Answer attach = devtools_.Ask(
      "Target.setAutoAttach",
      {{"autoAttach", true}, {"waitForDebuggerOnStart", true}, {"flatten", true}}, "");
  DevToolsClient::Answer downloads = devtools_.Ask(
      "Browser.setDownloadBehavior",
      {{"behavior", "allowAndName"},
       {"downloadPath", WideToUtf8(EngineProcess::EnginePath(download_folder_))},
       {"eventsEnabled", true}},
      "");
  // The engine takes a few hundred milliseconds to answer, which the first
  // browser window's one-time costs fit into.
  BrowserWindow::Warm();
  start_timeline::Mark("browser window warmed");
  if (!devtools_.Await(attach, nullptr, kEngineStartTimeoutMs)) {
    if (!devtools_.connected())
      LOG(ERROR) << "The browser engine ended during start-up";
    else
      LOG(ERROR) << "The browser engine did not answer within " << kEngineStartTimeoutMs << " ms";
    devtools_.Close();
    engine_.Terminate();
    return false;
  }
  bool ok = devtools_.Await(downloads, nullptr);
  if (!ok) LOG(ERROR) << "The browser engine did not accept the runtime's set-up";
  return ok;
}

void Runtime::Stop() {
  for (auto& browser : Browsers()) browser->DestroyHostWindow();
  engine_alive_ = false;
  if (devtools_.connected()) {
    Json ignored;
    devtools_.Call("Browser.close", Json::object(), "", &ignored, kEngineCloseTimeoutMs);
    // The engine closes its end of the pipe as it exits, which ends the reader.
    if (!devtools_.WaitForEnd(kEngineCloseTimeoutMs))
      LOG(WARNING) << "The browser engine did not end within " << kEngineCloseTimeoutMs << " ms";
  }
  devtools_.Close();
  engine_.Terminate();
  renderer_->Stop();
  background_->Stop();
  router_.Clear();
  render_handler_ = nullptr;
  browser_handler_ = nullptr;
  app_ = nullptr;
}

void Runtime::QuitMessageLoop() { ui_->Quit(); }

std::vector<CefRefPtr<BrowserImpl>> Runtime::Browsers() { return router_.Browsers(); }

CefRefPtr<BrowserImpl> Runtime::BrowserForSession(const std::string& session) {
  return router_.ForSession(session);
}

CefRefPtr<BrowserImpl> Runtime::BrowserForTarget(const std::string& target_id) {
  return router_.ForTarget(target_id);
}

CefRefPtr<BrowserImpl> Runtime::BrowserForFrame(const std::string& frame_id) {
  return router_.ForFrame(frame_id);
}

void Runtime::ForgetBrowser(BrowserImpl* browser) { router_.Forget(browser); }

CefRefPtr<BrowserImpl> Runtime::CreateBrowser(const CefWindowInfo& info,
                                              CefRefPtr<CefClient> client, const std::string& url,
                                              const CefBrowserSettings& settings) {
  start_timeline::Mark("CreateBrowser");
  CefRefPtr<BrowserImpl> browser =
      new BrowserImpl(next_browser_id_++, client, false, nullptr);
  // The first browser takes over the engine's own first page, which is
  // ready sooner than a new one. It is not held like a new page, but it
  // shows only its blank document until the navigation that follows its
  // set-up, so the bridge is still in place before the first page script.
  std::string spare, spare_session;
  if (engine_alive_ && router_.TakeSpare(&spare, &spare_session)) {
    router_.Route(spare_session, browser);
    // Its blank document is left at once: the bootstrap waits for the next.
    browser->BeginAttach(spare, spare_session, false);
  }
  // Making the window takes a while (the first one of a process, under
  // Wine, hundreds of milliseconds), and so do the page's set-up and its
  // navigation: when the size of the page is known beforehand, they go on
  // while the window is made. The browser is announced first, as everything
  // the page does reaches the client after that: the UI thread's tasks run
  // only once the window is made, and the renderer thread's in order.
  const bool navigate_first = !spare.empty() && browser->ExpectWindow(info);
  router_.Add(browser);
  ui_->Post([browser] {
    if (!browser->hwnd()) return;  // the window could not be made
    CefRefPtr<CefLifeSpanHandler> life =
        browser->client() ? browser->client()->GetLifeSpanHandler() : nullptr;
    if (life) life->OnAfterCreated(browser.get());
  });
  CefRefPtr<CefRenderProcessHandler> render = render_handler_;
  if (render) renderer_->Post([render, browser] { render->OnBrowserCreated(browser.get()); });
  const std::string start_url = url.empty() ? "about:blank" : url;
  if (navigate_first) browser->FinishAttach(start_url, false);
  start_timeline::Mark("browser window creating");
  if (!browser->CreateHostWindow(info)) {
    ForgetBrowser(browser.get());
    if (!spare.empty()) devtools_.Send("Target.closeTarget", {{"targetId", spare}});
    int id = browser->GetIdentifier();
    renderer_->Post([render, browser, id] {
      Runtime::Get()->bridge().ForgetBrowser(id);
      if (render) render->OnBrowserDestroyed(browser.get());
    });
    return nullptr;
  }
  start_timeline::Mark("browser window created");
  if (!engine_alive_) {
    ui_->Post([browser] { browser->CloseForEngineLoss(); });
    return browser;
  }
  if (!spare.empty()) {
    if (!navigate_first) browser->FinishAttach(start_url, false);
    return browser;
  }
  devtools_.Send(
      "Target.createTarget", {{"url", "about:blank"}}, "",
      [this, browser, url](const Json& result, const Json& error) {
        std::string target = Str(result, "targetId");
        if (target.empty()) {
          LOG(ERROR) << "The engine could not open a page: " << error.dump();
          ui_->Post([browser] { browser->CloseForEngineLoss(); });
          return;
        }
        router_.Claim(target, [this, browser, target, url](const std::string& session) {
          router_.Route(session, browser);
          ui_->Post([browser, target, session, url] {
            if (browser->state() == BrowserImpl::State::Closed) {
              Runtime::Get()->devtools().Send("Target.closeTarget", {{"targetId", target}});
              return;
            }
            browser->AttachTarget(target, session, url, true);
          });
        });
      });
  return browser;
}

void Runtime::OnEvent(const std::string& method, const Json& params, const std::string& session) {
  if (session.empty()) {
    if (method == "Target.attachedToTarget") {
      OnAttached(params);
    } else if (method == "Target.detachedFromTarget") {
      CefRefPtr<BrowserImpl> browser = BrowserForSession(Str(params, "sessionId"));
      // The page closed itself (window.close()): the browser closes with it.
      // The engine also closes a page that was opened only for a download;
      // that window stays while its download is under way (its save dialog
      // may be open), and the client is told when the download completes.
      if (browser)
        ui_->Post([browser] {
          Runtime* r = Runtime::Get();
          if (r && r->downloads().HasDownloadIn(browser.get())) return;
          browser->CloseBrowser(true);
        });
    } else if (method == "Browser.downloadWillBegin") {
      ui_->Post([params] { Runtime::Get()->downloads().OnWillBegin(params); });
    } else if (method == "Browser.downloadProgress") {
      ui_->Post([params] { Runtime::Get()->downloads().OnProgress(params); });
    }
    return;
  }
  CefRefPtr<BrowserImpl> browser = BrowserForSession(session);
  if (!browser) {
    bridge_->OnWorkerEvent(method, params, session);
    return;
  }
  if (method == "Fetch.requestPaused") {
    bridge_->OnRequestPaused(browser, params, session);
    return;
  }
  browser->OnSessionEvent(method, params);
  // The frame has counted the commit by now.
  if (method == "Page.frameNavigated")
    bridge_->OnCommitNoted(browser, Str(Field(params, "frame"), "id"));
}

void Runtime::OnAttached(const Json& params) {
  std::string session = Str(params, "sessionId");
  const Json& info = Field(params, "targetInfo");
  std::string target = Str(info, "targetId");
  std::string type = Str(info, "type");
  bool waiting = Bool(params, "waitingForDebugger");
  LOG(INFO) << "Engine page attached: " << type << " " << target << " " << Str(info, "url")
            << (waiting ? " (held)" : "");
  if (session.empty() || target.empty()) return;
  if (type != "page") {
    // Workers and the engine's own UI pages run on without us.
    if (waiting) devtools_.Send("Runtime.runIfWaitingForDebugger", Json::object(), session);
    devtools_.Send("Target.detachFromTarget", {{"sessionId", session}});
    return;
  }
  std::string opener = Str(info, "openerId");
  CefRefPtr<BrowserImpl> opener_browser = opener.empty() ? nullptr : BrowserForTarget(opener);
  if (!opener_browser) {
    // A page opened without an opener link still announced itself with
    // Page.windowOpen on the page that opened it.
    for (auto& b : Browsers()) {
      if (b->HasPendingWindowOpen()) {
        opener_browser = b;
        break;
      }
    }
  }
  if (opener_browser) {
    std::string url = Str(info, "url");
    std::string opener_target = opener_browser->target_id();
    ui_->Post([this, target, session, opener_target, url] {
      OnPopupAttached(target, session, opener_target, url);
    });
    return;
  }
  router_.OnPageAttached(target, session, waiting, Str(info, "url"));
}

void Runtime::OnPopupAttached(const std::string& target_id, const std::string& session,
                              const std::string& opener_id, const std::string& target_url) {
  CefRefPtr<BrowserImpl> opener = BrowserForTarget(opener_id);
  if (!opener || opener->state() == BrowserImpl::State::Closed) {
    DiscardPopup(target_id, session);
    return;
  }
  WindowOpenRequest request;
  if (!opener->TakeWindowOpen(&request)) request.url = target_url;
  PopupShape shape = ParsePopupFeatures(request.features);
  const CefPopupFeatures& features = shape.features;
  cef_window_open_disposition_t disposition = shape.disposition;
  CefWindowInfo info;
  info.style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_VISIBLE;
  info.x = features.xSet ? features.x : CW_USEDEFAULT;
  info.y = features.ySet ? features.y : CW_USEDEFAULT;
  info.width = features.widthSet ? features.width : CW_USEDEFAULT;
  info.height = features.heightSet ? features.height : CW_USEDEFAULT;
  CefRefPtr<CefClient> client = opener->client();
  CefBrowserSettings settings;
  bool no_script_access = false;
  bool cancel = false;
  CefRefPtr<CefLifeSpanHandler> life = client ? client->GetLifeSpanHandler() : nullptr;
  if (life) {
    cancel = life->OnBeforePopup(opener.get(), opener->GetMainFrame(), request.url, request.name,
                                 disposition, request.user_gesture, features, info, client,
                                 settings, &no_script_access);
  }
  if (cancel || !engine_alive_) {
    DiscardPopup(target_id, session);
    return;
  }
  if (!client) client = opener->client();
  CefRefPtr<BrowserImpl> popup =
      new BrowserImpl(next_browser_id_++, client, true, opener->hwnd());
  if (!popup->CreateHostWindow(info)) {
    DiscardPopup(target_id, session);
    return;
  }
  router_.Add(popup);
  router_.Route(session, popup);
  CefRefPtr<CefLifeSpanHandler> popup_life = client ? client->GetLifeSpanHandler() : nullptr;
  if (popup_life) popup_life->OnAfterCreated(popup.get());
  if (render_handler_) {
    CefRefPtr<CefRenderProcessHandler> render = render_handler_;
    renderer_->Post([render, popup] { render->OnBrowserCreated(popup.get()); });
  }
  // Still held: the bridge is in place before the popup's first script.
  popup->AttachTarget(target_id, session, std::string(), true);
}

void Runtime::DiscardPopup(const std::string& target_id, const std::string& session) {
  // The popup shares its opener's renderer, which stays paused while the
  // popup is held; so it is let go with its script switched off and every
  // further request left unanswered, and closed.
  devtools_.Send("Emulation.setScriptExecutionDisabled", {{"value", true}}, session);
  devtools_.Send("Fetch.enable", {{"patterns", Json::array({{{"urlPattern", "*"}}})}}, session);
  devtools_.Send("Runtime.runIfWaitingForDebugger", Json::object(), session);
  devtools_.Send("Target.closeTarget", {{"targetId", target_id}});
}

void Runtime::OnEngineLost() {
  if (!engine_alive_) return;
  engine_alive_ = false;
  ui_->Post([this] {
    LOG(ERROR) << "The browser engine has ended; closing every browser";
    for (auto& browser : Browsers()) browser->CloseForEngineLoss();
  });
}

}  // namespace korvac::runtime
