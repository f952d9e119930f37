#pragma once

#include <windows.h>

namespace SkinUI {

// A thin object wrapper around one system window and its window procedure.
// A window class derives from it, names its class and handles its messages;
// everything it does not handle goes to the previous window procedure.
class CWindowWnd {
 public:
  CWindowWnd() = default;
  CWindowWnd(const CWindowWnd&) = delete;
  CWindowWnd& operator=(const CWindowWnd&) = delete;
  virtual ~CWindowWnd() = default;

  HWND GetHWND() const { return hwnd_; }
  operator HWND() const { return hwnd_; }

  HWND Create(HWND parent, const char* title, DWORD style, DWORD ex_style, int x = CW_USEDEFAULT,
              int y = CW_USEDEFAULT, int width = CW_USEDEFAULT, int height = CW_USEDEFAULT,
              HMENU menu = nullptr);
  HWND Create(HWND parent, const char* title, DWORD style, DWORD ex_style, const RECT& rect,
              HMENU menu = nullptr);
  // Takes over a window made elsewhere; Unsubclass gives it back.
  HWND Subclass(HWND hwnd);
  void Unsubclass();

  void ShowWindow(bool show = true, bool take_focus = true);
  void Close(UINT result = IDOK);
  void CenterWindow();
  LRESULT SendMessage(UINT message, WPARAM wparam = 0, LPARAM lparam = 0);
  LRESULT PostMessage(UINT message, WPARAM wparam = 0, LPARAM lparam = 0);

 protected:
  virtual const char* GetWindowClassName() const = 0;
  virtual const char* GetSuperClassName() const { return nullptr; }
  virtual UINT GetClassStyle() const { return 0; }
  virtual LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam);
  virtual void OnFinalMessage(HWND hwnd) { (void)hwnd; }

  bool RegisterWindowClass();
  bool RegisterSuperclass();

  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  static LRESULT CALLBACK ControlProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

  HWND hwnd_ = nullptr;
  WNDPROC old_proc_ = ::DefWindowProcA;
  bool subclassed_ = false;

 private:
  static LRESULT FinalMessage(CWindowWnd* window, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam,
                              bool property);
};

}  // namespace SkinUI
