#include "browser/browser_impl.h"

#include "bridge/bridge.h"
#include "browser/browser_window.h"
#include "common/text.h"
#include "include/base/cef_logging.h"
#include "protocol/net_errors.h"
#include "bridge/process_message_impl.h"
#include "lifecycle/runtime.h"

namespace korvac::runtime {

BrowserImpl::BrowserImpl(int id, CefRefPtr<CefClient> client, const CefBrowserSettings& settings,
                         bool is_popup, HWND opener)
    : id_(id), client_(client), settings_(settings), is_popup_(is_popup), opener_(opener) {}

BrowserImpl::~BrowserImpl() = default;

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
  width_ = client.right - client.left;
  height_ = client.bottom - client.top;
  state_ = State::Open;
  return true;
}

void BrowserImpl::AttachTarget(const std::string& target_id, const std::string& session_id,
                               const std::string& url, bool resume) {
  BeginAttach(target_id, session_id, true);
  FinishAttach(url, resume);
}

void BrowserImpl::BeginAttach(const std::string& target_id, const std::string& session_id,
                              bool in_current_document) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    target_id_ = target_id;
    session_ = session_id;
    if (!frames_.count(target_id))
      frames_[target_id] = new FrameImpl(this, target_id, next_frame_identifier_++, true);
  }
  LOG(INFO) << "Browser " << id_ << " attached to page " << target_id;
  Bridge& bridge = Runtime::Get()->bridge();
  // In order on one session, so the bootstrap is in place before the page
  // runs any script and before the first navigation.
  SendCommand("Page.enable", Json::object());
  SendCommand("Runtime.enable", Json::object());
  SendCommand("Network.enable", Json::object());
  SendCommand("Fetch.enable", {{"patterns", Json::array({{{"urlPattern", bridge.UrlPattern()}}})}});
  SendCommand("Page.setBypassCSP", {{"enabled", true}});
  SendCommand("Page.addScriptToEvaluateOnNewDocument",
              {{"source", bridge.Script()}, {"runImmediately", in_current_document}});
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

std::string BrowserImpl::target_id() {
  std::lock_guard<std::mutex> lock(mutex_);
  return target_id_;
}

void BrowserImpl::SendCommand(const std::string& method, const Json& params) {
  Runtime* runtime = Runtime::Get();
  std::string s = session();
  if (!runtime || s.empty() || !runtime->engine_alive()) return;
  int id = id_;
  runtime->devtools().Send(method, params, s, [id, method](const Json&, const Json& error) {
    if (!error.is_null())
      LOG(WARNING) << "Browser " << id << ": " << method << " failed: " << error.dump();
  });
}

void BrowserImpl::ApplyViewport() {
  SendCommand("Emulation.setDeviceMetricsOverride", {{"width", width_ > 0 ? width_ : 1},
                                                     {"height", height_ > 0 ? height_ : 1},
                                                     {"deviceScaleFactor", 1},
                                                     {"mobile", false}});
}

void BrowserImpl::StartScreencast() {
  screencasting_ = true;
  SendCommand("Page.startScreencast", {{"format", "jpeg"}, {"quality", 85}, {"everyNthFrame", 1}});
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
  std::lock_guard<std::mutex> lock(mutex_);
  std::string id = frame_id.empty() ? target_id_ : frame_id;
  auto it = frames_.find(id);
  if (it != frames_.end()) return it->second;
  CefRefPtr<FrameImpl> frame = new FrameImpl(this, id, next_frame_identifier_++, id == target_id_);
  if (state_ != State::Closed) frames_[id] = frame;
  return frame;
}

bool BrowserImpl::OwnsFrame(const std::string& frame_id) {
  std::lock_guard<std::mutex> lock(mutex_);
  return frames_.count(frame_id) > 0 || frame_id == target_id_;
}

int BrowserImpl::ExecutionContextFor(const std::string& frame_id) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = execution_contexts_.find(frame_id);
  return it == execution_contexts_.end() ? 0 : it->second;
}

void BrowserImpl::OnSessionEvent(const std::string& method, const Json& params) {
  Runtime* runtime = Runtime::Get();
  if (method == "Page.screencastFrame") {
    // Acknowledged when the UI thread takes the picture (see PaintPending).
    bool post = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      pending_frame_ = Str(params, "data");
      pending_frame_ack_ = Int(params, "sessionId");
      post = !paint_posted_;
      paint_posted_ = true;
    }
    if (post) {
      CefRefPtr<BrowserImpl> self(this);
      runtime->ui().Post([self] { self->PaintPending(); });
    }
    return;
  }
  if (method == "Page.windowOpen") {
    WindowOpenRequest request;
    request.url = Str(params, "url");
    request.name = Str(params, "windowName");
    request.user_gesture = Bool(params, "userGesture");
    const Json& features = Field(params, "windowFeatures");
    if (features.is_array())
      for (const Json& f : features)
        if (f.is_string()) request.features.push_back(f.get<std::string>());
    QueueWindowOpen(std::move(request));
    return;
  }
  if (method == "Target.attachedToTarget") {
    runtime->bridge().OnWorkerAttached(this, params, session());
    return;
  }
  if (method == "Target.detachedFromTarget") {
    runtime->bridge().OnWorkerDetached(Str(params, "sessionId"));
    return;
  }
  if (method == "Network.requestWillBeSent") {
    if (Str(params, "type") == "Document") {
      std::lock_guard<std::mutex> lock(mutex_);
      document_requests_[Str(params, "requestId")] = {Str(params, "frameId"),
                                                      Str(Field(params, "request"), "url")};
    }
    return;
  }
  if (method == "Network.loadingFinished") {
    std::lock_guard<std::mutex> lock(mutex_);
    document_requests_.erase(Str(params, "requestId"));
    return;
  }
  if (method == "Network.loadingFailed") {
    std::pair<std::string, std::string> request;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto it = document_requests_.find(Str(params, "requestId"));
      if (it == document_requests_.end()) return;
      request = it->second;
      document_requests_.erase(it);
    }
    std::string text = Str(params, "errorText");
    cef_errorcode_t code = Bool(params, "canceled") ? ERR_ABORTED : NetErrorFromText(text);
    if (code == ERR_ABORTED && text.empty()) text = "net::ERR_ABORTED";
    CefRefPtr<BrowserImpl> self(this);
    runtime->ui().Post([self, request, code, text] {
      self->ReportLoadError(request.first, code, text, request.second);
    });
    return;
  }
  if (method == "Runtime.executionContextCreated") {
    const Json& context = Field(params, "context");
    const Json& aux = Field(context, "auxData");
    if (Bool(aux, "isDefault")) {
      std::lock_guard<std::mutex> lock(mutex_);
      execution_contexts_[Str(aux, "frameId")] = static_cast<int>(Int(context, "id"));
    }
    return;
  }
  if (method == "Runtime.executionContextDestroyed") {
    int id = static_cast<int>(Int(params, "executionContextId"));
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = execution_contexts_.begin(); it != execution_contexts_.end(); ++it) {
      if (it->second == id) {
        execution_contexts_.erase(it);
        break;
      }
    }
    return;
  }
  if (method == "Runtime.executionContextsCleared") {
    std::lock_guard<std::mutex> lock(mutex_);
    execution_contexts_.clear();
    return;
  }
  if (method == "Page.frameNavigated" || method == "Page.frameAttached" ||
      method == "Page.frameDetached" || method == "Page.frameStartedLoading" ||
      method == "Page.frameStoppedLoading" || method == "Inspector.targetCrashed" ||
      method == "Page.javascriptDialogOpening" || method == "Page.javascriptDialogClosed") {
    CefRefPtr<BrowserImpl> self(this);
    runtime->ui().Post([self, method, params] { self->HandleOnUi(method, params); });
  }
}

void BrowserImpl::HandleOnUi(const std::string& method, const Json& params) {
  LOG(INFO) << "Browser " << id_ << ": " << method << " " << params.dump().substr(0, 200);
  if (state_ == State::Closed) return;
  CefRefPtr<CefLoadHandler> load = client_ ? client_->GetLoadHandler() : nullptr;
  if (method == "Page.frameNavigated") {
    const Json& f = Field(params, "frame");
    std::string id = Str(f, "id");
    std::string url = Str(f, "url");
    if (!Str(f, "unreachableUrl").empty()) url = Str(f, "unreachableUrl");
    CefRefPtr<FrameImpl> frame = FrameFor(id);
    frame->SetName(Utf8ToWide(Str(f, "name")));
    frame->SetParent(Str(f, "parentId"));
    frame->OnNavigated(url);
    if (frame->IsMain()) {
      // A new document starts with its own say over dialogs.
      dialogs_shown_ = 0;
      dialogs_blocked_ = false;
      has_document_ = !url.empty() && url != "about:blank";
      if (CefRefPtr<CefDisplayHandler> display = client_ ? client_->GetDisplayHandler() : nullptr)
        display->OnAddressChange(this, frame.get(), frame->GetURL());
    }
  } else if (method == "Page.frameAttached") {
    CefRefPtr<FrameImpl> frame = FrameFor(Str(params, "frameId"));
    frame->SetParent(Str(params, "parentFrameId"));
  } else if (method == "Page.frameDetached") {
    CefRefPtr<FrameImpl> frame;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto it = frames_.find(Str(params, "frameId"));
      if (it == frames_.end() || it->first == target_id_) return;
      frame = it->second;
      frames_.erase(it);
    }
    frame->Detach();
  } else if (method == "Page.frameStartedLoading" || method == "Page.frameStoppedLoading") {
    if (Str(params, "frameId") != target_id()) return;
    bool now_loading = method == "Page.frameStartedLoading";
    if (now_loading == loading_) return;
    loading_ = now_loading;
    if (load) {
      load->OnLoadingStateChange(this, loading_, false, false);
      if (loading_)
        load->OnLoadStart(this, GetMainFrame(), TT_EXPLICIT);
      else
        load->OnLoadEnd(this, GetMainFrame(), 200);
    }
  } else if (method == "Page.javascriptDialogOpening") {
    OpenDialog(params);
  } else if (method == "Page.javascriptDialogClosed") {
    // Answered or dropped by the engine (the page went away): ours goes too.
    dialog_.reset();
  } else if (method == "Inspector.targetCrashed") {
    LOG(ERROR) << "The page of browser " << id_ << " has crashed";
    if (CefRefPtr<CefRequestHandler> request = client_ ? client_->GetRequestHandler() : nullptr)
      request->OnRenderProcessTerminated(this, TS_PROCESS_CRASHED);
  }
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
  if (!known || state_ != State::Open || !hwnd_ || dialogs_blocked_) {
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

void BrowserImpl::ReportLoadError(const std::string& frame_id, cef_errorcode_t code,
                                  const std::string& text, const std::string& url) {
  if (state_ == State::Closed || !client_) return;
  CefRefPtr<CefLoadHandler> load = client_->GetLoadHandler();
  if (!load) return;
  load->OnLoadError(this, FrameFor(frame_id).get(), code, text, url);
}

void BrowserImpl::PaintPending() {
  std::string data;
  long long ack = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    data.swap(pending_frame_);
    ack = pending_frame_ack_;
    paint_posted_ = false;
  }
  // The engine sends the next picture only once this one is acknowledged:
  // acknowledged as it is taken, the engine makes the next one while this one
  // is decoded, and makes none that would only be dropped, which on a busy
  // machine takes the processor time the painting needs.
  if (Runtime* runtime = Runtime::Get())
    runtime->devtools().Send("Page.screencastFrameAck", {{"sessionId", ack}}, session());
  if (data.empty() || !hwnd_ || state_ == State::Closed) return;
  if (!decoder_) decoder_ = std::make_unique<FrameDecoder>();
  // Pictures are decoded into the previous one's memory: under Wine, memory
  // of this size freed and taken again costs a page fault per page.
  if (!decoder_->Decode(data, &spare_picture_)) {
    LOG(WARNING) << "A screencast picture could not be decoded";
    return;
  }
  std::swap(picture_, spare_picture_);
  picture_fresh_ = true;
  InvalidateRect(hwnd_, nullptr, FALSE);
}

void BrowserImpl::OnPainted() {
  // Repaints of the same picture (the window uncovered, resized) are not frames.
  if (!picture_fresh_) return;
  picture_fresh_ = false;
  ++painted_frames_;
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  last_frame_time_ = now.QuadPart;
}

void BrowserImpl::OnTitle(const std::wstring& title) {
  if (state_ == State::Closed || !client_) return;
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
  ApplyViewport();
  // A resized page whose content does not change may send no new picture,
  // leaving the window with the old, smaller one; the engine sends the
  // page's current picture when a screencast starts, so it starts afresh
  // (once the page has been set up and asked for pictures at all).
  if (!screencasting_) return;
  SendCommand("Page.stopScreencast", Json::object());
  StartScreencast();
}

void BrowserImpl::OnWindowCloseRequested() {
  if (state_ == State::Closing) {
    DestroyWindow(hwnd_);
    return;
  }
  StartClose(false);
}

void BrowserImpl::StartClose(bool force) {
  if (state_ == State::Closed) return;
  if (state_ == State::Closing) {
    if (force && hwnd_) DestroyWindow(hwnd_);
    return;
  }
  state_ = State::Closing;
  // A dialog of a closing browser is dismissed, so its page goes on and ends.
  if (dialog_) {
    dialog_.reset();
    AnswerDialog(false, L"");
  }
  CefRefPtr<CefLifeSpanHandler> life = client_ ? client_->GetLifeSpanHandler() : nullptr;
  CefRefPtr<BrowserImpl> self(this);
  // DoClose returning true means the client closes the window itself.
  if (life && life->DoClose(this)) return;
  if (hwnd_) DestroyWindow(hwnd_);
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
  return state_ == State::Closed;
}

void BrowserImpl::CloseForEngineLoss() { StartClose(true); }

void BrowserImpl::OnWindowDestroyed() {
  CefRefPtr<BrowserImpl> self(this);
  state_ = State::Closed;
  dialog_.reset();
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
  std::map<std::string, CefRefPtr<FrameImpl>> frames;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    frames.swap(frames_);
  }
  for (auto& f : frames) f.second->Detach();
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
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& f : frames_)
    if (f.second->GetIdentifier() == identifier) return f.second.get();
  return nullptr;
}

CefRefPtr<CefFrame> BrowserImpl::GetFrame(const CefString& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& f : frames_)
    if (f.second->GetName() == name) return f.second.get();
  return nullptr;
}

size_t BrowserImpl::GetFrameCount() {
  std::lock_guard<std::mutex> lock(mutex_);
  return frames_.size();
}

void BrowserImpl::GetFrameIdentifiers(std::vector<int64>& identifiers) {
  std::lock_guard<std::mutex> lock(mutex_);
  identifiers.clear();
  for (auto& f : frames_) identifiers.push_back(f.second->GetIdentifier());
}

void BrowserImpl::GetFrameNames(std::vector<CefString>& names) {
  std::lock_guard<std::mutex> lock(mutex_);
  names.clear();
  for (auto& f : frames_) names.push_back(f.second->GetName());
}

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
      if (self->state_ != State::Closed && self->client_)
        self->client_->OnProcessMessageReceived(self.get(), PID_RENDERER, copy.get());
    });
    return true;
  }
  if (target_process == PID_RENDERER) {
    CefRefPtr<CefRenderProcessHandler> render = runtime->render_handler();
    if (!render) return false;
    runtime->renderer().Post([self, copy, render] {
      if (self->state_ != State::Closed)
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
