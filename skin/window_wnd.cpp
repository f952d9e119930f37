/*
 * Wraps one Win32 window in a CWindowWnd object. Create registers either a plain class whose
 * procedure is WindowProc, or a superclass of an existing class whose procedure is ControlProc,
 * and passes the object as the creation parameter. At WM_NCCREATE the procedure binds the handle
 * and stores the object pointer: in GWLP_USERDATA for WindowProc, and in a window property for
 * ControlProc and for windows taken over by Subclass. Each later message is looked up and given to
 * the virtual HandleMessage, which by default calls old_proc_. WM_NCDESTROY goes through
 * FinalMessage, which runs the old procedure, removes the binding and then calls OnFinalMessage.
 */
#include "skin/window_wnd.h"

#include "skin/skin_host.h"

namespace SkinUI {
namespace {

// The window property that the control procedure keeps its object in.
constexpr char kObjectProperty[] = "WndX";

}  // namespace

HWND CWindowWnd::Create(HWND parent, const char* title, DWORD style, DWORD ex_style, const RECT& rect,
                        HMENU menu) {
  // The corners become an origin and a size; for example, {10, 20, 110, 70} gives x 10, y 20,
  // width 100 and height 50.
  return Create(parent, title, style, ex_style, rect.left, rect.top, rect.right - rect.left,
                rect.bottom - rect.top, menu);
}

HWND CWindowWnd::Create(HWND parent, const char* title, DWORD style, DWORD ex_style, int x, int y,
                        int width, int height, HMENU menu) {
  // A superclass name selects RegisterSuperclass, otherwise RegisterWindowClass is used; a failed
  // registration returns nullptr before any window is made.
  if (GetSuperClassName() != nullptr && !RegisterSuperclass()) return nullptr;
  if (GetSuperClassName() == nullptr && !RegisterWindowClass()) return nullptr;
  // this goes in as lpCreateParams, so the procedure sets hwnd_ at WM_NCCREATE and HandleMessage
  // already has the handle during creation; on failure hwnd_ ends up nullptr.
  hwnd_ = ::CreateWindowExA(ex_style, GetWindowClassName(), title, style, x, y, width, height, parent,
                            menu, CSkinHostUI::GetInstance(), this);
  return hwnd_;
}

bool CWindowWnd::RegisterWindowClass() {
  WNDCLASSA wc{};
  wc.style = GetClassStyle();
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = CSkinHostUI::GetInstance();
  wc.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = GetWindowClassName();
  if (::RegisterClassA(&wc) != 0) return true;
  // A class that is already registered counts as success, so a second object of the same class can
  // still create its window.
  return ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

bool CWindowWnd::RegisterSuperclass() {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof(wc);
  // The base class is looked up first among the system classes (null instance) and then among the
  // module's own. Its style, cursor and other fields are kept; only the procedure, instance and
  // name are replaced.
  if (!::GetClassInfoExA(nullptr, GetSuperClassName(), &wc) &&
      !::GetClassInfoExA(CSkinHostUI::GetInstance(), GetSuperClassName(), &wc)) {
    return false;
  }
  // Keeping the base procedure makes the default HandleMessage behave as the base class does.
  old_proc_ = wc.lpfnWndProc;
  wc.lpfnWndProc = ControlProc;
  wc.hInstance = CSkinHostUI::GetInstance();
  wc.lpszClassName = GetWindowClassName();
  if (::RegisterClassExA(&wc) != 0) return true;
  return ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

HWND CWindowWnd::Subclass(HWND hwnd) {
  // A null handle, or an object that already holds a window, is refused, so each object wraps at
  // most one window.
  if (hwnd == nullptr || hwnd_ != nullptr) return nullptr;
  old_proc_ = reinterpret_cast<WNDPROC>(
      ::SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ControlProc)));
  // A null previous procedure means the swap failed; old_proc_ goes back to DefWindowProcA and the
  // object stays unbound.
  if (old_proc_ == nullptr) {
    old_proc_ = ::DefWindowProcA;
    return nullptr;
  }
  ::SetPropA(hwnd, kObjectProperty, this);
  subclassed_ = true;
  hwnd_ = hwnd;
  return hwnd_;
}

void CWindowWnd::Unsubclass() {
  // Only a window taken over by Subclass is given back; a created window, or a second call,
  // returns at once.
  if (hwnd_ == nullptr || !subclassed_) return;
  if (!::IsWindow(hwnd_)) return;
  ::SetWindowLongPtrA(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old_proc_));
  old_proc_ = ::DefWindowProcA;
  ::RemovePropA(hwnd_, kObjectProperty);
  subclassed_ = false;
  // The window is no longer ours: the object may take over another.
  hwnd_ = nullptr;
}

void CWindowWnd::ShowWindow(bool show, bool take_focus) {
  if (!::IsWindow(hwnd_)) return;
  ::ShowWindow(hwnd_, show ? (take_focus ? SW_SHOWNORMAL : SW_SHOWNOACTIVATE) : SW_HIDE);
}

void CWindowWnd::Close(UINT result) {
  if (!::IsWindow(hwnd_)) return;
  ::PostMessageA(hwnd_, WM_CLOSE, result, 0);
}

void CWindowWnd::CenterWindow() {
  if (!::IsWindow(hwnd_)) return;
  RECT window{};
  ::GetWindowRect(hwnd_, &window);
  // The window is centred on its owner's rectangle if it has an owner, otherwise on the work area;
  // it is kept inside the work area of the monitor nearest the owner or the window.
  HWND owner = ::GetWindow(hwnd_, GW_OWNER);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  ::GetMonitorInfoA(::MonitorFromWindow(owner != nullptr ? owner : hwnd_, MONITOR_DEFAULTTONEAREST), &monitor);
  const RECT area = monitor.rcWork;
  RECT center = area;
  if (owner != nullptr) ::GetWindowRect(owner, &center);
  const int width = window.right - window.left;
  const int height = window.bottom - window.top;
  // Integer halves: with an owner at {100, 80, 500, 380} and a 200 x 100 window, x = 300 - 100 =
  // 200 and y = 230 - 50 = 180.
  int x = (center.left + center.right) / 2 - width / 2;
  int y = (center.top + center.bottom) / 2 - height / 2;
  // The left and top checks win over the right and bottom ones, so a window larger than the area
  // ends with its top-left corner on the area's edge.
  if (x < area.left) x = area.left;
  else if (x + width > area.right) x = area.right - width;
  if (y < area.top) y = area.top;
  else if (y + height > area.bottom) y = area.bottom - height;
  ::SetWindowPos(hwnd_, nullptr, x, y, -1, -1, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CWindowWnd::SendMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  return ::SendMessageA(hwnd_, message, wparam, lparam);
}

LRESULT CWindowWnd::PostMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  return ::PostMessageA(hwnd_, message, wparam, lparam);
}

// The previous procedure is the base class's, the taken-over window's own, or DefWindowProcA.
LRESULT CWindowWnd::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  return ::CallWindowProcA(old_proc_, hwnd_, message, wparam, lparam);
}

LRESULT CWindowWnd::FinalMessage(CWindowWnd* window, HWND hwnd, UINT message, WPARAM wparam,
                                 LPARAM lparam, bool property) {
  // The previous procedure handles WM_NCDESTROY first. Then the binding is removed from wherever
  // this procedure kind keeps it.
  LRESULT result = ::CallWindowProcA(window->old_proc_, hwnd, message, wparam, lparam);
  if (property) {
    ::RemovePropA(hwnd, kObjectProperty);
  } else {
    ::SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
  }
  // A taken-over window gets its own procedure back. OnFinalMessage comes last, and the object is
  // not touched after it.
  if (window->subclassed_) window->Unsubclass();
  window->hwnd_ = nullptr;
  window->OnFinalMessage(hwnd);
  return result;
}

LRESULT CALLBACK CWindowWnd::WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  CWindowWnd* window = nullptr;
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTA*>(lparam);
    window = static_cast<CWindowWnd*>(create->lpCreateParams);
    window->hwnd_ = hwnd;
    ::SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
  } else {
    window = reinterpret_cast<CWindowWnd*>(::GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (message == WM_NCDESTROY && window != nullptr) {
      return FinalMessage(window, hwnd, message, wparam, lparam, false);
    }
  }
  if (window != nullptr) return window->HandleMessage(message, wparam, lparam);
  // Messages that arrive before WM_NCCREATE, or after the binding is gone, find no object and get
  // default handling.
  return ::DefWindowProcA(hwnd, message, wparam, lparam);
}

LRESULT CALLBACK CWindowWnd::ControlProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  CWindowWnd* window = nullptr;
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTA*>(lparam);
    window = static_cast<CWindowWnd*>(create->lpCreateParams);
    window->hwnd_ = hwnd;
    ::SetPropA(hwnd, kObjectProperty, window);
  } else {
    window = static_cast<CWindowWnd*>(::GetPropA(hwnd, kObjectProperty));
    if (message == WM_NCDESTROY && window != nullptr) {
      return FinalMessage(window, hwnd, message, wparam, lparam, true);
    }
  }
  if (window != nullptr) return window->HandleMessage(message, wparam, lparam);
  return ::DefWindowProcA(hwnd, message, wparam, lparam);
}

}  // namespace SkinUI
