#pragma once

#include <windows.h>

#include <string>

namespace korvac::runtime {

// The system tooltip of a browser window, showing the title of what is under
// the mouse: after the usual delay, hidden when the mouse leaves, clicks or
// scrolls. Long texts wrap.
class PageTooltip {
 public:
  PageTooltip() = default;
  ~PageTooltip();
  PageTooltip(const PageTooltip&) = delete;
  PageTooltip& operator=(const PageTooltip&) = delete;

  // Makes the tooltip for the window (once); false when it could not be made.
  bool Create(HWND owner);
  // The text for where the mouse is now; empty: none.
  void SetText(const std::wstring& text);
  void Hide();
  // The owner is going: the tooltip goes with it.
  void Destroy();
  HWND hwnd() const { return tip_; }

 private:
  HWND owner_ = nullptr;
  HWND tip_ = nullptr;
  std::wstring text_;
};

}  // namespace korvac::runtime
