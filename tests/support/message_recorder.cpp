/*
 * Records one window message by giving a hidden window a procedure that finds its MessageRecorder
 * through GWLP_USERDATA and appends each matching (wParam, lParam) to received_. Posted messages
 * wait in the creating thread's queue until Drain pumps them, so the recorder is read on that
 * thread. Percentages and ErrorReports both drain first and then filter everything received.
 */
#include "tests/support/message_recorder.h"

namespace korvac::test {
namespace {

constexpr char kClassName[] = "KorvacTestMessageRecorder";

}  // namespace

MessageRecorder::MessageRecorder(UINT message) : message_(message) {
  WNDCLASSA window_class{};
  window_class.lpfnWndProc = Procedure;
  window_class.hInstance = GetModuleHandleA(nullptr);
  window_class.lpszClassName = kClassName;
  RegisterClassA(&window_class);  // fails harmlessly the second time
  window_.reset(CreateWindowExA(0, kClassName, "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr));
  // Until this runs, Procedure finds no recorder and hands every message to DefWindowProcA, which
  // covers the messages CreateWindowExA sends during creation.
  SetWindowLongPtrA(window_.get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

const std::vector<std::pair<WPARAM, LPARAM>>& MessageRecorder::Drain() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
  return received_;
}

std::vector<int> MessageRecorder::Percentages() {
  std::vector<int> values;
  // received_ is never cleared, so values seen by earlier calls are returned again.
  for (const auto& [w, l] : Drain()) {
    if (l == 0) values.push_back(static_cast<int>(w));
  }
  return values;
}

int MessageRecorder::ErrorReports() {
  int count = 0;
  for (const auto& [w, l] : Drain()) count += w == 0 && l == 1;
  return count;
}

LRESULT CALLBACK MessageRecorder::Procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  auto* self = reinterpret_cast<MessageRecorder*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (self != nullptr && message == self->message_) {
    self->received_.emplace_back(w, l);
    return 0;
  }
  return DefWindowProcA(window, message, w, l);
}

}  // namespace korvac::test
