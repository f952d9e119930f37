#pragma once

#include <windows.h>

#include <string>

#include "common/gdi_handles.h"
#include "include/cef_base.h"

namespace korvac::runtime {

class BrowserImpl;

// The "CefBrowserWindow" of one browser: paints the page's latest picture and
// turns mouse, wheel and keyboard messages into the engine's input events.
// It owns its window until the window is destroyed, by Destroy() or with its
// parent.
class BrowserWindow {
 public:
  static const wchar_t kClassName[];

  explicit BrowserWindow(BrowserImpl* browser) : browser_(browser) {}
  HWND Create(const cef_window_info_t& info);
  // UI thread: does once, ahead of the first browser, what making the first
  // window of the process costs beyond later ones (under Wine, the display
  // driver's set-up for top-level windows): makes a hidden window of the
  // class and destroys it.
  static void Warm();
  // The style the window is made with.
  static DWORD StyleOf(const cef_window_info_t& info);
  // Destroys the window (its browser hears of it from WM_NCDESTROY).
  void Destroy() { window_.reset(); }
  // The browser goes away first: messages no longer reach it.
  void Detach() { browser_ = nullptr; }

 private:
  static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  LRESULT Handle(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  void Paint(HWND hwnd);
  void Mouse(const char* type, LPARAM lp, WPARAM wp, const char* button, int clicks);
  void Wheel(HWND hwnd, WPARAM wp, LPARAM lp, bool horizontal);
  void Key(const char* type, WPARAM vk, LPARAM lp);
  void Char(WPARAM ch);
  int Modifiers() const;

  BrowserImpl* browser_;
  korvac::UniqueWindow window_;
  wchar_t high_surrogate_ = 0;
  int buttons_ = 0;
};

}  // namespace korvac::runtime
