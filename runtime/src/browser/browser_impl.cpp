#include "browser/browser_impl.h"

#include <cstring>

#include "bridge/bridge.h"
#include "bridge/process_message_impl.h"
#include "browser/browser_window.h"
#include "common/text.h"
#include "include/base/cef_logging.h"
#include "lifecycle/runtime.h"
#include "lifecycle/start_timeline.h"

namespace korvac::runtime {

BrowserImpl::BrowserImpl(int id, CefRefPtr<CefClient> client, bool is_popup, HWND opener)
    : id_(id),
      client_(client),
      is_popup_(is_popup),
      opener_(opener),
      pickers_(std::make_unique<PagePickers>(this)),
      page_input_(std::make_unique<PageInput>(this)) {
  RegisterEvents();
}

BrowserImpl::~BrowserImpl() {
  // A window that outlives its browser no longer calls it.
  if (window_) window_->Detach();
}

void BrowserImpl::DestroyHostWindow() {
  if (window_) window_->Destroy();
}

bool BrowserImpl::CreateHostWindow(const CefWindowInfo& info) {
  window_ = std::make_unique<BrowserWindow>(this);
  hwnd_ = window_->Create(info);
  if (!hwnd_) {
    LOG(ERROR) << "The browser window could not be created (error " << GetLastError() << ")";
    window_.reset();
    return false;
  }
  RECT client;
  GetClientRect(hwnd_, &client);
  // The page's size follows the window's, which may not be the one expected.
  OnWindowResized(client.right - client.left, client.bottom - client.top);
  close_.OnWindowCreated();
  page_input_->OnWindowCreated(hwnd_);
  return true;
}

bool BrowserImpl::ExpectWindow(const CefWindowInfo& info) {
  if (info.width <= 0 || info.height <= 0 || info.width == CW_USEDEFAULT ||
      info.height == CW_USEDEFAULT)
    return false;
  RECT frame = {0, 0, 0, 0};
  const DWORD style = BrowserWindow::StyleOf(info);
  if (!AdjustWindowRectEx(&frame, style, !(style & WS_CHILD) && info.menu, info.ex_style))
    return false;
  width_ = info.width - (frame.right - frame.left);
  height_ = info.height - (frame.bottom - frame.top);
  return width_ > 0 && height_ > 0;
}

void BrowserImpl::AttachTarget(const std::string& target_id, const std::string& session_id,
                               const std::string& url, bool resume) {
  BeginAttach(target_id, session_id, true);
  FinishAttach(url, resume);
}

void BrowserImpl::BeginAttach(const std::string& target_id, const std::string& session_id,
                              bool in_current_document) {
  frames_.SetMain(target_id);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    session_ = session_id;
  }
  LOG(INFO) << "Browser " << id_ << " attached to page " << target_id;
  Bridge& bridge = Runtime::Get()->bridge();
  // In order on one session, so the bootstrap is in place before the page
  // runs any script and before the first navigation.
  SendCommand("Page.enable", Json::object());
  SendCommand("Runtime.enable", Json::object());
  SendCommand("Network.enable", Json::object());
  // The bridge's requests, and every document's response: the page's
  // content security policy stays in force, with the bridge's sources added.
  SendCommand("Fetch.enable",
              {{"patterns", Json::array({{{"urlPattern", bridge.UrlPattern()}},
                                         {{"urlPattern", "*"},
                                          {"resourceType", "Document"},
                                          {"requestStage", "Response"}}})}});
  SendCommand("Page.addScriptToEvaluateOnNewDocument",
              {{"source", bridge.Script()}, {"runImmediately", in_current_document}});
  pickers_->Attach(in_current_document);
  world_.Attach(in_current_document);
  // A page that is not focused gets no caret and drops key events.
  SendCommand("Emulation.setFocusEmulationEnabled", {{"enabled", true}});
  // The page's workers are announced, so the bridge's own gets its binding.
  SendCommand("Target.setAutoAttach",
              {{"autoAttach", true}, {"waitForDebuggerOnStart", false}, {"flatten", true}});
}

void BrowserImpl::FinishAttach(const std::string& url, bool resume) {
  ApplyViewport();
  // The held page reaches its renderer only once it runs, and the engine
  // answers a navigation by itself: so the page is let go, and navigated,
  // only after the engine has confirmed the set-up above. Pictures are asked
  // for after the navigation: a picture of the blank page taken as the
  // navigation starts delays the first one of the page itself (by about a
  // tenth of a second, measured).
  CefRefPtr<BrowserImpl> self(this);
  std::string session = this->session();
  auto navigate = [self, url]() {
    if (!url.empty()) self->SendCommand("Page.navigate", {{"url", url}});
    self->StartScreencast();
  };
  Runtime::Get()->devtools().Send("Runtime.evaluate", {{"expression", "0"}}, session,
                                  [resume, navigate, session](const Json&, const Json&) {
                                    Runtime* r = Runtime::Get();
                                    if (!resume || !r) {
                                      navigate();
                                      return;
                                    }
                                    r->devtools().Send(
                                        "Runtime.runIfWaitingForDebugger", Json::object(), session,
                                        [navigate](const Json&, const Json&) { navigate(); });
                                  });
}

std::string BrowserImpl::session() {
  std::lock_guard<std::mutex> lock(mutex_);
  return session_;
}

std::string BrowserImpl::target_id() { return frames_.main_id(); }

void BrowserImpl::SendCommand(const std::string& method, const Json& params,
                              std::function<void(const Json& error)> on_failure) {
  Runtime* runtime = Runtime::Get();
  std::string s = session();
  if (!runtime || s.empty() || !runtime->engine_alive()) return;
  int id = id_;
  runtime->devtools().Send(method, params, s,
                           [id, method, on_failure](const Json&, const Json& error) {
                             if (error.is_null()) return;
                             LOG(WARNING) << "Browser " << id << ": " << method
                                          << " failed: " << error.dump();
                             if (on_failure) on_failure(error);
                           });
}

void BrowserImpl::ApplyViewport() {
  SendCommand("Emulation.setDeviceMetricsOverride", {{"width", width_ > 0 ? width_ : 1},
                                                     {"height", height_ > 0 ? height_ : 1},
                                                     {"deviceScaleFactor", 1},
                                                     {"mobile", false}});
}

void BrowserImpl::StartScreencast(int retries) {
  screencast_.MarkStarted();
  const unsigned start = ++screencast_starts_;
  CefRefPtr<BrowserImpl> self(this);
  SendCommand(
      "Page.startScreencast", {{"format", "jpeg"}, {"quality", 85}, {"everyNthFrame", 1}},
      [self, start, retries](const Json&) {
        // Refused after a stop (a window resized as a navigation commits),
        // the page would send no picture again: its window would stay as it
        // is for good.
        Runtime* r = Runtime::Get();
        if (retries <= 0 || !r) return;
        r->ui().Post(
            [self, start, retries] {
              if (self->state() == State::Closed || self->screencast_starts_ != start) return;
              self->StartScreencast(retries - 1);
            },
            kScreencastRetryMs);
      });
}

void BrowserImpl::QueueWindowOpen(WindowOpenRequest request) {
  std::lock_guard<std::mutex> lock(mutex_);
  window_opens_.push_back(std::move(request));
}

bool BrowserImpl::TakeWindowOpen(WindowOpenRequest* out) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (window_opens_.empty()) return false;
  *out = std::move(window_opens_.front());
  window_opens_.pop_front();
  return true;
}

bool BrowserImpl::HasPendingWindowOpen() {
  std::lock_guard<std::mutex> lock(mutex_);
  return !window_opens_.empty();
}

CefRefPtr<FrameImpl> BrowserImpl::FrameFor(const std::string& frame_id) {
  return frames_.Get(frame_id);
}

bool BrowserImpl::OwnsFrame(const std::string& frame_id) { return frames_.Owns(frame_id); }

int BrowserImpl::ExecutionContextFor(const std::string& frame_id) {
  return frames_.ContextFor(frame_id);
}

void BrowserImpl::RegisterEvents() {
  // On the reader thread: what only records or forwards.
  reader_events_.On("Page.screencastFrame", [this](const Json& params) {
    // Acknowledged when the UI thread takes a picture (see PaintPending), or
    // now when a newer one replaced it before that.
    const ScreencastPipeline::Offered offered = screencast_.Offer(params);
    if (offered.ack_dropped)
      Runtime::Get()->devtools().Send("Page.screencastFrameAck",
                                      {{"sessionId", offered.dropped_ack}}, session());
    if (!offered.ask_ui) return;
    CefRefPtr<BrowserImpl> self(this);
    Runtime::Get()->ui().Post([self] { self->PaintPending(); });
  });
  reader_events_.On("Page.windowOpen", [this](const Json& params) { OnWindowOpen(params); });
  reader_events_.On("Target.attachedToTarget", [this](const Json& params) {
    Runtime::Get()->bridge().OnWorkerAttached(this, params, session());
  });
  reader_events_.On("Target.detachedFromTarget", [](const Json& params) {
    Runtime::Get()->bridge().OnWorkerDetached(Str(params, "sessionId"));
  });
  reader_events_.On("Network.requestWillBeSent",
                    [this](const Json& params) { load_errors_.OnRequestWillBeSent(params); });
  reader_events_.On("Network.loadingFinished",
                    [this](const Json& params) { load_errors_.OnLoadingFinished(params); });
  reader_events_.On("Network.loadingFailed", [this](const Json& params) { OnLoadingFailed(params); });
  reader_events_.On("Runtime.executionContextCreated", [this](const Json& params) {
    const Json& context = Field(params, "context");
    const Json& aux = Field(context, "auxData");
    if (Bool(aux, "isDefault"))
      frames_.SetContext(Str(aux, "frameId"), static_cast<int>(Int(context, "id")));
  });
  reader_events_.On("Runtime.executionContextDestroyed", [this](const Json& params) {
    frames_.ForgetContext(static_cast<int>(Int(params, "executionContextId")));
  });
  reader_events_.On("Runtime.executionContextsCleared",
                    [this](const Json&) { frames_.ClearContexts(); });

  // On the UI thread: what reaches the client or the window.
  ui_events_.On("Page.frameNavigated", [this](const Json& params) { OnFrameNavigated(params); });
  ui_events_.On("Page.frameDetached", [this](const Json& params) { OnFrameDetached(params); });
  ui_events_.On("Page.frameStartedLoading",
                [this](const Json& params) { OnLoadingChanged(params, true); });
  ui_events_.On("Page.frameStoppedLoading",
                [this](const Json& params) { OnLoadingChanged(params, false); });
  ui_events_.On("Page.javascriptDialogOpening", [this](const Json& params) { OpenDialog(params); });
  // Answered or dropped by the engine (the page went away): ours goes too.
  ui_events_.On("Page.javascriptDialogClosed", [this](const Json&) { dialog_.reset(); });
  ui_events_.On("Inspector.targetCrashed", [this](const Json&) {
    LOG(ERROR) << "The page of browser " << id_ << " has crashed";
    if (CefRefPtr<CefRequestHandler> request = client_ ? client_->GetRequestHandler() : nullptr)
      request->OnRenderProcessTerminated(this, TS_PROCESS_CRASHED);
  });
}

void BrowserImpl::OnSessionEvent(const std::string& method, const Json& params) {
  if (method == "Page.frameNavigated" || method == "Page.frameAttached") NoteFrame(method, params);
  if (world_.OnSessionEvent(method, params) || pickers_->OnSessionEvent(method, params)) return;
  if (reader_events_.Dispatch(method, params) || !ui_events_.Handles(method)) return;
  CefRefPtr<BrowserImpl> self(this);
  Runtime::Get()->ui().Post([self, method, params] { self->OnUiEvent(method, params); });
}

void BrowserImpl::OnUiEvent(const std::string& method, const Json& params) {
  LOG(INFO) << "Browser " << id_ << ": " << method << " " << params.dump().substr(0, 200);
  if (state() == State::Closed) return;
  ui_events_.Dispatch(method, params);
}

void BrowserImpl::OnWindowOpen(const Json& params) {
  WindowOpenRequest request;
  request.url = Str(params, "url");
  request.name = Str(params, "windowName");
  request.user_gesture = Bool(params, "userGesture");
  const Json& features = Field(params, "windowFeatures");
  if (features.is_array())
    for (const Json& f : features)
      if (f.is_string()) request.features.push_back(f.get<std::string>());
  QueueWindowOpen(std::move(request));
}

void BrowserImpl::OnLoadingFailed(const Json& params) {
  LoadErrorTracker::Failure failure;
  if (!load_errors_.OnLoadingFailed(params, &failure)) return;
  CefRefPtr<BrowserImpl> self(this);
  Runtime::Get()->ui().Post([self, failure] { self->ReportLoadError(failure); });
}

namespace {

// The address a frame's new document stands for: an error page's is the
// address that failed.
std::string NavigatedUrl(const Json& frame) {
  std::string unreachable = Str(frame, "unreachableUrl");
  return unreachable.empty() ? Str(frame, "url") : unreachable;
}

}  // namespace

void BrowserImpl::NoteFrame(const std::string& method, const Json& params) {
  // The engine reports a document's commit before the document's first
  // request, and the bridge's requests and calls are taken on this thread
  // too: noted here, and not when the UI thread gets to it, a frame's address
  // is the new document's in OnContextCreated and in every call of it, never
  // the previous document's or none.
  if (method == "Page.frameAttached") {
    FrameFor(Str(params, "frameId"))->SetParent(Str(params, "parentFrameId"));
    return;
  }
  const Json& f = Field(params, "frame");
  CefRefPtr<FrameImpl> frame = FrameFor(Str(f, "id"));
  frame->SetName(Utf8ToWide(Str(f, "name")));
  frame->SetParent(Str(f, "parentId"));
  frame->OnNavigated(NavigatedUrl(f));
}

void BrowserImpl::OnFrameNavigated(const Json& params) {
  const Json& f = Field(params, "frame");
  std::string url = NavigatedUrl(f);
  CefRefPtr<FrameImpl> frame = FrameFor(Str(f, "id"));
  if (!frame->IsMain()) return;
  // A new document starts with its own say over dialogs.
  dialogs_shown_ = 0;
  dialogs_blocked_ = false;
  has_document_ = !url.empty() && url != "about:blank";
  if (CefRefPtr<CefDisplayHandler> display = client_ ? client_->GetDisplayHandler() : nullptr)
    display->OnAddressChange(this, frame.get(), frame->GetURL());
}

void BrowserImpl::OnFrameDetached(const Json& params) {
  if (CefRefPtr<FrameImpl> frame = frames_.Remove(Str(params, "frameId"))) frame->Detach();
}

void BrowserImpl::OnLoadingChanged(const Json& params, bool now_loading) {
  if (Str(params, "frameId") != target_id() || now_loading == loading_) return;
  loading_ = now_loading;
  CefRefPtr<CefLoadHandler> load = client_ ? client_->GetLoadHandler() : nullptr;
  if (!load) return;
  load->OnLoadingStateChange(this, loading_, false, false);
  if (loading_)
    load->OnLoadStart(this, GetMainFrame(), TT_EXPLICIT);
  else
    load->OnLoadEnd(this, GetMainFrame(), 200);
}

namespace {

// Hosts longer than this are cut in a dialog's title; messages longer than
// this are cut in its text (a page could hand over megabytes).
constexpr size_t kMaxDialogTitleHost = 100;
constexpr size_t kMaxDialogMessage = 20000;

std::wstring DialogOrigin(const std::string& url) {
  size_t start = url.find("://");
  if (start == std::string::npos) return {};
  start += 3;
  size_t end = url.find_first_of("/?#", start);
  std::string host = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
  size_t at = host.rfind('@');
  if (at != std::string::npos) host.erase(0, at + 1);
  if (host.size() > kMaxDialogTitleHost) host.resize(kMaxDialogTitleHost);
  return Utf8ToWide(host);
}

}  // namespace

void BrowserImpl::OpenDialog(const Json& params) {
  JsDialog::Kind kind = JsDialog::Kind::Alert;
  const bool known = JsDialog::KindOf(Str(params, "type"), &kind);
  // A page the user silenced, or one of a closing browser, gets the answer
  // that lets it go on: an alert closed, a question refused, leaving allowed.
  if (!known || state() != State::Open || !hwnd_ || dialogs_blocked_) {
    AnswerDialog(kind == JsDialog::Kind::Alert || kind == JsDialog::Kind::LeavePage, L"");
    return;
  }
  dialog_.reset();
  JsDialog::Content content;
  content.kind = kind;
  content.origin = DialogOrigin(Str(params, "url"));
  std::wstring message = Utf8ToWide(Str(params, "message"));
  if (message.size() > kMaxDialogMessage) message = message.substr(0, kMaxDialogMessage) + L"…";
  content.message = message;
  content.default_text = Utf8ToWide(Str(params, "defaultPrompt"));
  // From a page's second dialog on, the user may silence it: a page cannot
  // lock the user out with dialog after dialog.
  content.offer_no_more = kind != JsDialog::Kind::LeavePage && ++dialogs_shown_ > 1;
  Runtime* runtime = Runtime::Get();
  content.chinese = !runtime || runtime->locale().empty() ||
                    _wcsnicmp(runtime->locale().c_str(), L"zh", 2) == 0;
  CefRefPtr<BrowserImpl> self(this);
  dialog_ = JsDialog::Show(hwnd_, content, [self](const JsDialog::Answer& answer) {
    if (answer.no_more_dialogs) self->dialogs_blocked_ = true;
    self->AnswerDialog(answer.accept, answer.text);
  });
  if (!dialog_) {
    LOG(ERROR) << "A page's dialog could not be shown (error " << GetLastError() << ")";
    AnswerDialog(kind == JsDialog::Kind::Alert || kind == JsDialog::Kind::LeavePage, L"");
  }
}

void BrowserImpl::AnswerDialog(bool accept, const std::wstring& text) {
  Json params = {{"accept", accept}};
  if (accept && !text.empty()) params["promptText"] = WideToUtf8(text);
  SendCommand("Page.handleJavaScriptDialog", params);
}

void BrowserImpl::ReportLoadError(const LoadErrorTracker::Failure& failure) {
  if (state() == State::Closed || !client_) return;
  CefRefPtr<CefLoadHandler> load = client_->GetLoadHandler();
  if (!load) return;
  load->OnLoadError(this, FrameFor(failure.frame_id).get(), failure.code, failure.text,
                    failure.url);
}

void BrowserImpl::PaintPending() {
  std::string data;
  std::vector<long long> acks;
  if (!screencast_.Take(&data, &acks)) return;
  // The engine keeps at most two pictures unacknowledged: acknowledged as
  // they are taken, the engine makes the next one while this one is decoded,
  // and makes none that would only be dropped, which on a busy machine takes
  // the processor time the painting needs.
  if (Runtime* runtime = Runtime::Get())
    for (long long ack : acks)
      runtime->devtools().Send("Page.screencastFrameAck", {{"sessionId", ack}}, session());
  // A picture that comes before the window is made is kept for its first
  // paint: a still page sends no other.
  if (data.empty() || state() == State::Closed || !exact_.Changes(data)) return;
  if (start_timeline::Open()) NotePicture("taken");
  PictureRect changed;
  if (!screencast_.Decode(data, &changed)) {
    LOG(WARNING) << "A screencast picture could not be decoded";
    return;
  }
  if (start_timeline::Open()) NotePicture("decoded");
  // Only what changed is painted again, and at once: the task for the next
  // picture would otherwise come before the window's paint message, and a
  // picture decoded would be replaced unseen.
  if (hwnd_ && !changed.empty()) {
    const RECT part = {changed.left, changed.top, changed.right, changed.bottom};
    InvalidateRect(hwnd_, &part, FALSE);
    UpdateWindow(hwnd_);
  }
  CaptureWhenStill(exact_.LossyShown(std::move(data)));
}

void BrowserImpl::NotePicture(const char* what) {
  // Pictures are numbered as they are taken (a newer one replaces one not
  // taken yet), paints as they are counted; the start is over once a few
  // have been painted.
  constexpr unsigned kPaints = 8;
  static std::atomic<unsigned> taken{0};
  std::string stage;
  if (!strcmp(what, "painted")) {
    const unsigned paints = screencast_.painted_frames();
    stage = "paint " + std::to_string(paints);
    if (paints >= kPaints) start_timeline::Close();
  } else {
    stage = "picture " + std::to_string(strcmp(what, "taken") ? taken.load() : ++taken) + " " + what;
  }
  start_timeline::Mark(stage);
}

void BrowserImpl::OnPainted() {
  screencast_.OnPainted();
  exact_.OnPainted();
  if (start_timeline::Open()) NotePicture("painted");
}

void BrowserImpl::OnTitle(const std::wstring& title) {
  if (state() == State::Closed || !client_) return;
  if (CefRefPtr<CefDisplayHandler> display = client_->GetDisplayHandler())
    display->OnTitleChange(this, title);
}

void BrowserImpl::DispatchInput(const std::string& method, const Json& params) {
  SendCommand(method, params);
}

void BrowserImpl::OnWindowResized(int width, int height) {
  if (width == width_ && height == height_) return;
  width_ = width;
  height_ = height;
  // Sent now, it would be undone by the capture under way as it ends.
  if (exact_.capturing()) {
    exact_.HoldViewport();
    return;
  }
  ChangeViewport();
}

void BrowserImpl::ChangeViewport() {
  ApplyViewport();
  // A resized page whose content does not change may send no new picture,
  // leaving the window with the old, smaller one; the engine sends the
  // page's current picture when a screencast starts, so it starts afresh
  // (once the page has been set up and asked for pictures at all).
  if (!screencast_.started()) return;
  SendCommand("Page.stopScreencast", Json::object());
  StartScreencast();
}

void BrowserImpl::OnWindowCloseRequested() { CarryOut(close_.OnWindowCloseRequested()); }

void BrowserImpl::StartClose(bool force) { CarryOut(close_.RequestClose(force)); }

void BrowserImpl::CarryOut(CloseState::Action action) {
  switch (action) {
    case CloseState::Action::kNone:
      return;
    case CloseState::Action::kDestroyWindow:
      DestroyHostWindow();
      return;
    case CloseState::Action::kBeginClose:
      break;
  }
  // A dialog of a closing browser is dismissed, so its page goes on and ends.
  pickers_->Dismiss();
  if (dialog_) {
    dialog_.reset();
    AnswerDialog(false, L"");
  }
  CefRefPtr<CefLifeSpanHandler> life = client_ ? client_->GetLifeSpanHandler() : nullptr;
  CefRefPtr<BrowserImpl> self(this);
  // DoClose returning true means the client closes the window itself.
  if (life && life->DoClose(this)) return;
  DestroyHostWindow();
}

void BrowserImpl::CloseBrowser(bool force_close) {
  Runtime* runtime = Runtime::Get();
  if (runtime && !runtime->ui().IsCurrent()) {
    CefRefPtr<BrowserImpl> self(this);
    runtime->ui().Post([self, force_close] { self->CloseBrowser(force_close); });
    return;
  }
  StartClose(force_close);
}

bool BrowserImpl::TryCloseBrowser() {
  StartClose(false);
  return state() == State::Closed;
}

void BrowserImpl::CloseForEngineLoss() { StartClose(true); }

void BrowserImpl::OnWindowDestroyed() {
  CefRefPtr<BrowserImpl> self(this);
  close_.OnWindowDestroyed();
  frames_.Seal();
  dialog_.reset();
  pickers_->Dismiss();
  page_input_->OnWindowDestroyed();
  Runtime* runtime = Runtime::Get();
  std::string target = target_id();
  if (runtime) {
    runtime->bridge().ReleaseCalls(id_);
    if (!target.empty() && runtime->engine_alive())
      runtime->devtools().Send("Target.closeTarget", {{"targetId", target}});
    int id = id_;
    CefRefPtr<CefRenderProcessHandler> render = runtime->render_handler();
    runtime->renderer().Post([self, id, render] {
      Runtime::Get()->bridge().ForgetBrowser(id);
      if (render) render->OnBrowserDestroyed(self.get());
    });
    // The window object is inside its own message handler right now.
    BrowserWindow* window = window_.release();
    runtime->ui().Post([window] { delete window; });
  }
  if (client_) {
    if (CefRefPtr<CefLifeSpanHandler> life = client_->GetLifeSpanHandler())
      life->OnBeforeClose(this);
  }
  if (runtime) runtime->ForgetBrowser(this);
  for (auto& f : frames_.TakeAll()) f.second->Detach();
}

bool BrowserImpl::IsLoading() { return loading_; }
void BrowserImpl::GoBack() { SendCommand("Runtime.evaluate", {{"expression", "history.back()"}}); }
void BrowserImpl::GoForward() {
  SendCommand("Runtime.evaluate", {{"expression", "history.forward()"}});
}
void BrowserImpl::Reload() { SendCommand("Page.reload", Json::object()); }
void BrowserImpl::ReloadIgnoreCache() { SendCommand("Page.reload", {{"ignoreCache", true}}); }
void BrowserImpl::StopLoad() { SendCommand("Page.stopLoading", Json::object()); }

bool BrowserImpl::IsSame(CefRefPtr<CefBrowser> that) {
  return that.get() == static_cast<CefBrowser*>(this);
}

bool BrowserImpl::HasDocument() { return has_document_; }

CefRefPtr<CefFrame> BrowserImpl::GetMainFrame() { return FrameFor(target_id()).get(); }

CefRefPtr<CefFrame> BrowserImpl::GetFrame(int64 identifier) {
  return frames_.FindByIdentifier(identifier).get();
}

CefRefPtr<CefFrame> BrowserImpl::GetFrame(const CefString& name) {
  return frames_.FindByName(name).get();
}

size_t BrowserImpl::GetFrameCount() { return frames_.Count(); }

void BrowserImpl::GetFrameIdentifiers(std::vector<int64>& identifiers) {
  identifiers = frames_.Identifiers();
}

void BrowserImpl::GetFrameNames(std::vector<CefString>& names) { names = frames_.Names(); }

bool BrowserImpl::SendProcessMessage(CefProcessId target_process,
                                     CefRefPtr<CefProcessMessage> message) {
  Runtime* runtime = Runtime::Get();
  auto* impl = dynamic_cast<ProcessMessageImpl*>(message.get());
  if (!runtime || !impl) return false;
  // The receiver gets its own read-only copy, as across a process boundary.
  CefRefPtr<ProcessMessageImpl> copy = impl->FrozenCopy();
  CefRefPtr<BrowserImpl> self(this);
  if (target_process == PID_BROWSER) {
    runtime->ui().Post([self, copy] {
      if (self->state() != State::Closed && self->client_)
        self->client_->OnProcessMessageReceived(self.get(), PID_RENDERER, copy.get());
    });
    return true;
  }
  if (target_process == PID_RENDERER) {
    CefRefPtr<CefRenderProcessHandler> render = runtime->render_handler();
    if (!render) return false;
    runtime->renderer().Post([self, copy, render] {
      if (self->state() != State::Closed)
        render->OnProcessMessageReceived(self.get(), PID_BROWSER, copy.get());
    });
    return true;
  }
  return false;
}

void BrowserImpl::SetFocus(bool focus) {
  if (focus && hwnd_) ::SetFocus(hwnd_);
}

CefRefPtr<CefRequestContext> BrowserImpl::GetRequestContext() {
  return CefRequestContext::GetGlobalContext();
}

void BrowserImpl::StartDownload(const CefString& url) {
  Json link = url.ToString();
  SendCommand(
      "Runtime.evaluate",
      {{"expression",
        "(function(){var a=document.createElement('a');a.href=" + link.dump() +
            ";a.download='';document.documentElement.appendChild(a);a.click();a.remove();})()"}});
}

void BrowserImpl::WasResized() {
  if (!hwnd_) return;
  RECT client;
  GetClientRect(hwnd_, &client);
  OnWindowResized(client.right - client.left, client.bottom - client.top);
}

void BrowserImpl::WasHidden(bool) {}

void BrowserImpl::Invalidate() {
  if (hwnd_) InvalidateRect(hwnd_, nullptr, FALSE);
}

}  // namespace korvac::runtime
