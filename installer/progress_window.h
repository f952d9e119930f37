#pragma once

// A real hidden window on the test's thread that collects the progress
// messages a CInstallTask posts to it.
#include <windows.h>

#include <utility>
#include <vector>

#include "installer/install_task.h"

namespace korvac {

class ProgressWindow {
 public:
  ProgressWindow() {
    WNDCLASSA window_class{};
    window_class.lpfnWndProc = Procedure;
    window_class.hInstance = GetModuleHandleA(nullptr);
    window_class.lpszClassName = "KorvacTestProgress";
    RegisterClassA(&window_class);  // fails harmlessly the second time
    window_ = CreateWindowExA(0, "KorvacTestProgress", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                              nullptr, GetModuleHandleA(nullptr), this);
    SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~ProgressWindow() { DestroyWindow(window_); }
  ProgressWindow(const ProgressWindow&) = delete;
  ProgressWindow& operator=(const ProgressWindow&) = delete;

  HWND handle() const { return window_; }

  // Delivers what was posted so far and returns every message seen, as
  // (wParam, lParam).
  const std::vector<std::pair<WPARAM, LPARAM>>& Drain() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    return received_;
  }
  std::vector<int> Percentages() {
    std::vector<int> values;
    for (const auto& m : Drain()) {
      if (m.second == 0) values.push_back(static_cast<int>(m.first));
    }
    return values;
  }
  int ErrorReports() {
    int count = 0;
    for (const auto& m : Drain()) count += m.first == 0 && m.second == 1;
    return count;
  }

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    auto* self = reinterpret_cast<ProgressWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (message == WM_INSTALL_PROGRESS && self != nullptr) {
      self->received_.emplace_back(w, l);
      return 0;
    }
    return DefWindowProcA(window, message, w, l);
  }

  HWND window_ = nullptr;
  std::vector<std::pair<WPARAM, LPARAM>> received_;
};

}  // namespace korvac
