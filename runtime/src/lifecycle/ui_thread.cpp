/*
 * Drives the UI thread's task queue from its message loop through a hidden message-only window.
 * Wake posts a private message to that window, and WndProc turns that message, or the delay timer,
 * into Drain. RunMessageLoop blocks until Quit's posted message arrives. DoWork empties the
 * pending messages once without blocking, then drains.
 */
#include "lifecycle/ui_thread.h"

#include "browser/js_dialog.h"
#include "common/this_module.h"

namespace korvac::runtime {
namespace {

constexpr UINT kWakeMessage = WM_APP + 0x21;
constexpr UINT kQuitMessage = WM_APP + 0x22;
constexpr UINT_PTR kDelayTimer = 1;
const wchar_t kClassName[] = L"KorvacRuntimeTaskWindow";

}  // namespace

UiThread::UiThread() {
  SetThread(GetCurrentThreadId());
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = WndProc;
  wc.hInstance = ThisModule();
  wc.lpszClassName = kClassName;
  RegisterClassExW(&wc);
  window_.reset(CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                wc.hInstance, nullptr));
  // Until this is set, WndProc reads a null pointer and passes every message to the default
  // procedure.
  SetWindowLongPtrW(window_.get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

UiThread::~UiThread() = default;

void UiThread::Wake() {
  if (window_) PostMessageW(window_.get(), kWakeMessage, 0, 0);
}

void UiThread::Drain() {
  // One timer serves all delayed tasks: it is set to the nearest due time, or killed when none
  // waits.
  DWORD next = RunDue();
  if (next == INFINITE)
    KillTimer(window_.get(), kDelayTimer);
  else
    SetTimer(window_.get(), kDelayTimer, next, nullptr);
}

LRESULT CALLBACK UiThread::WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* self = reinterpret_cast<UiThread*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self) {
    if (msg == kWakeMessage || (msg == WM_TIMER && wp == kDelayTimer)) {
      self->Drain();
      return 0;
    }
    if (msg == kQuitMessage) {
      PostQuitMessage(0);
      return 0;
    }
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

void UiThread::RunMessageLoop() {
  Drain();
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    // A message the dialog consumes is neither translated nor dispatched.
    if (JsDialog::PreTranslate(&msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void UiThread::Quit() {
  // Posted, so that a quit asked from inside a handler ends the loop only
  // after that handler has returned.
  PostMessageW(window_.get(), kQuitMessage, 0, 0);
}

void UiThread::DoWork() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // Reading stops at the quit message; the tasks still drain below.
    if (msg.message == WM_QUIT) break;
    if (JsDialog::PreTranslate(&msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  Drain();
}

}  // namespace korvac::runtime
