#pragma once

// A real hidden window on the test's thread that records one posted
// message, as a wizard window receives its worker's progress.
#include <windows.h>

#include <utility>
#include <vector>

#include "common/gdi_handles.h"

namespace korvac::test {

class MessageRecorder {
 public:
  explicit MessageRecorder(UINT message);
  MessageRecorder(const MessageRecorder&) = delete;
  MessageRecorder& operator=(const MessageRecorder&) = delete;

  HWND handle() const { return window_.get(); }

  // Delivers what was posted so far and returns every copy of the message
  // seen, as (wParam, lParam).
  const std::vector<std::pair<WPARAM, LPARAM>>& Drain();
  // The progress convention of both wizards: wParam percent with lParam 0,
  // an error report with wParam 0 and lParam 1.
  std::vector<int> Percentages();
  int ErrorReports();

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM w, LPARAM l);

  UINT message_;
  std::vector<std::pair<WPARAM, LPARAM>> received_;
  UniqueWindow window_;  // last: destroyed first, while what it records still exists
};

}  // namespace korvac::test
