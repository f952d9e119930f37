// The runtime's exported entry points: process start-up, the message loop,
// tasks and browser creation.
#include <algorithm>
#include <cstring>
#include <string>

#include "include/base/cef_logging.h"
#include "include/cef_app.h"
#include "include/cef_browser.h"
#include "include/cef_client.h"
#include "include/cef_request_context.h"
#include "include/cef_task.h"
#include "lifecycle/runtime.h"
#include "lifecycle/start_timeline.h"

using korvac::runtime::Runtime;
using korvac::runtime::TaskQueue;

namespace {

TaskQueue* QueueFor(CefThreadId id) {
  Runtime* runtime = Runtime::Get();
  if (!runtime) return nullptr;
  switch (id) {
    case TID_UI:
      return &runtime->ui();
    case TID_RENDERER:
      return &runtime->renderer();
    default:
      return &runtime->background();
  }
}

class TaskRunnerImpl : public CefTaskRunner {
 public:
  explicit TaskRunnerImpl(CefThreadId id) : id_(id) {}
  bool IsSame(CefRefPtr<CefTaskRunner> that) override {
    auto* other = dynamic_cast<TaskRunnerImpl*>(that.get());
    return other && QueueFor(other->id_) == QueueFor(id_);
  }
  bool BelongsToCurrentThread() override { return CefCurrentlyOn(id_); }
  bool BelongsToThread(CefThreadId threadId) override {
    return QueueFor(threadId) == QueueFor(id_);
  }
  bool PostTask(CefRefPtr<CefTask> task) override { return CefPostTask(id_, task); }
  bool PostDelayedTask(CefRefPtr<CefTask> task, int64 delay_ms) override {
    return CefPostDelayedTask(id_, task, delay_ms);
  }

 private:
  CefThreadId id_;
  IMPLEMENT_REFCOUNTING(TaskRunnerImpl);
};

class RequestContextImpl : public CefRequestContext {
 public:
  bool IsSame(CefRefPtr<CefRequestContext> other) override { return other.get() == this; }
  bool IsGlobal() override { return true; }
  CefString GetCachePath() override { return CefString(); }
  IMPLEMENT_REFCOUNTING(RequestContextImpl);
};

}  // namespace

bool CefCurrentlyOn(CefThreadId threadId) {
  TaskQueue* queue = QueueFor(threadId);
  return queue && queue->IsCurrent();
}

bool CefPostDelayedTask(CefThreadId threadId, CefRefPtr<CefTask> task, int64 delay_ms) {
  TaskQueue* queue = QueueFor(threadId);
  if (!queue || !task) return false;
  queue->Post([task] { task->Execute(); }, delay_ms);
  return true;
}

bool CefPostTask(CefThreadId threadId, CefRefPtr<CefTask> task) {
  return CefPostDelayedTask(threadId, task, 0);
}

CefRefPtr<CefTaskRunner> CefTaskRunner::GetForThread(CefThreadId threadId) {
  if (!QueueFor(threadId)) return nullptr;
  return new TaskRunnerImpl(threadId);
}

CefRefPtr<CefTaskRunner> CefTaskRunner::GetForCurrentThread() {
  for (CefThreadId id : {TID_UI, TID_RENDERER, TID_FILE})
    if (CefCurrentlyOn(id)) return new TaskRunnerImpl(id);
  return nullptr;
}

CefRefPtr<CefRequestContext> CefRequestContext::GetGlobalContext() {
  static CefRefPtr<CefRequestContext> global = new RequestContextImpl();
  return global;
}

bool CefBrowserHost::CreateBrowser(const CefWindowInfo& windowInfo, CefRefPtr<CefClient> client,
                                   const CefString& url, const CefBrowserSettings& settings,
                                   CefRefPtr<CefRequestContext>) {
  return CreateBrowserSync(windowInfo, client, url, settings, nullptr) != nullptr;
}

CefRefPtr<CefBrowser> CefBrowserHost::CreateBrowserSync(const CefWindowInfo& windowInfo,
                                                        CefRefPtr<CefClient> client,
                                                        const CefString& url,
                                                        const CefBrowserSettings& settings,
                                                        CefRefPtr<CefRequestContext>) {
  Runtime* runtime = Runtime::Get();
  if (!runtime || !runtime->ui().IsCurrent()) {
    LOG(ERROR) << "CreateBrowser must be called on the UI thread after CefInitialize";
    return nullptr;
  }
  return runtime->CreateBrowser(windowInfo, client, url.ToString(), settings).get();
}

int CefExecuteProcess(const CefMainArgs&, CefRefPtr<CefApp>, void*) {
  // The engine runs its own processes; a process of this program started
  // with a process type has nothing left to do.
  if (!CefCommandLine::GetGlobalCommandLine()->GetSwitchValue("type").empty()) return 0;
  return -1;
}

bool CefInitialize(const CefMainArgs&, const CefSettings& settings, CefRefPtr<CefApp> application,
                   void*) {
  korvac::runtime::start_timeline::Begin();
  bool started = Runtime::Initialize(settings, application);
  korvac::runtime::start_timeline::Mark("CefInitialize returned");
  return started;
}

void CefShutdown() { Runtime::Shutdown(); }

void CefDoMessageLoopWork() {
  if (Runtime* runtime = Runtime::Get()) runtime->ui().DoWork();
}

void CefRunMessageLoop() {
  if (Runtime* runtime = Runtime::Get()) runtime->ui().RunMessageLoop();
}

void CefQuitMessageLoop() {
  if (Runtime* runtime = Runtime::Get()) runtime->QuitMessageLoop();
}

void CefSetOSModalLoop(bool) {}

void CefEnableHighDPISupport() {
  // Per-monitor awareness where the system offers it; the page is painted at
  // one device pixel per CSS pixel either way.
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  using SetAware = BOOL(WINAPI*)();
  auto set_aware = user32 ? reinterpret_cast<SetAware>(reinterpret_cast<void*>(
                                GetProcAddress(user32, "SetProcessDPIAware")))
                          : nullptr;
  if (set_aware) set_aware();
}

extern "C" __declspec(dllexport) int korvac_start_failure() {
  Runtime* runtime = Runtime::Get();
  return runtime ? runtime->start_failure() : KORVAC_START_OK;
}

// Diagnostics outside the embedding API, found by name (GetProcAddress) by
// the runtime benchmark: the new pictures painted into a browser window so
// far and the performance-counter time of the last one. Returns 0 for a
// window that is not an open browser window of this runtime. UI thread.
extern "C" __declspec(dllexport) int korvac_painted_frames(HWND window, unsigned* frames,
                                                           long long* last_frame_time) {
  Runtime* runtime = Runtime::Get();
  if (!runtime || !runtime->ui().IsCurrent() || !window) return 0;
  for (auto& browser : runtime->Browsers()) {
    if (browser->hwnd() != window) continue;
    if (frames) *frames = browser->painted_frames();
    if (last_frame_time) *last_frame_time = browser->last_frame_time();
    return 1;
  }
  return 0;
}

// Diagnostics beside the one above: the performance-counter time at which
// the page's exact picture (a lossless capture of a still page) was painted
// into the window, 0 while the window shows a screencast picture. Returns 0
// for a window that is not an open browser window of this runtime. UI thread.
extern "C" __declspec(dllexport) int korvac_exact_picture(HWND window, long long* painted_at) {
  Runtime* runtime = Runtime::Get();
  if (!runtime || !runtime->ui().IsCurrent() || !window) return 0;
  for (auto& browser : runtime->Browsers()) {
    if (browser->hwnd() != window) continue;
    if (painted_at) *painted_at = browser->exact_picture_time();
    return 1;
  }
  return 0;
}

// The moments of the runtime's start so far (see start_timeline.h), one
// "milliseconds stage" line each, and no more are noted from now on. Copies
// at most size - 1 bytes and a terminating zero into buffer; returns the
// text's whole length.
extern "C" __declspec(dllexport) int korvac_start_timeline(char* buffer, int size) {
  korvac::runtime::start_timeline::Close();
  std::string text = korvac::runtime::start_timeline::Text();
  if (buffer && size > 0) {
    size_t n = std::min(text.size(), static_cast<size_t>(size) - 1);
    memcpy(buffer, text.data(), n);
    buffer[n] = 0;
  }
  return static_cast<int>(text.size());
}
