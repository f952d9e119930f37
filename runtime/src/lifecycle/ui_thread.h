#pragma once

#include <windows.h>

#include "common/gdi_handles.h"
#include "lifecycle/task_queue.h"

namespace korvac::runtime {

// The thread that called CefInitialize and runs CefRunMessageLoop. Tasks
// reach it through a hidden message window, so they also run inside modal
// loops (a save dialog, a window being dragged).
class UiThread : public TaskQueue {
 public:
  UiThread();
  ~UiThread() override;

  void RunMessageLoop();
  void Quit();
  void DoWork();

 private:
  static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  void Wake() override;
  void Drain();

  korvac::UniqueWindow window_;
};

}  // namespace korvac::runtime
