#include "browser/browser_window.h"

#include <windowsx.h>

#include "browser/browser_impl.h"
#include "browser/key_table.h"
#include "common/gdi_handles.h"
#include "common/text.h"
#include "common/this_module.h"

namespace korvac::runtime {
namespace {

// The protocol's modifier bits of an input event.
constexpr int kAltKey = 1, kControlKey = 2, kShiftKey = 8;
// The protocol's bits of the mouse buttons held down.
constexpr int kLeftButton = 1, kRightButton = 2, kMiddleButton = 4;
// WM_KEYDOWN's bit of a key that was down already: a repeat.
constexpr LPARAM kKeyWasDown = LPARAM(1) << 30;

bool KeyDown(int virtual_key) { return (GetKeyState(virtual_key) & 0x8000) != 0; }

}  // namespace

const wchar_t BrowserWindow::kClassName[] = L"CefBrowserWindow";

DWORD BrowserWindow::StyleOf(const cef_window_info_t& info) {
  return info.style ? info.style
                    : (WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_VISIBLE);
}

namespace {

ATOM RegisterBrowserClass(WNDPROC proc) {
  static ATOM atom = [proc] {
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = proc;
    wc.hInstance = ThisModule();
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = nullptr;  // the page paints every pixel
    wc.lpszClassName = BrowserWindow::kClassName;
    return RegisterClassExW(&wc);
  }();
  return atom;
}

}  // namespace

void BrowserWindow::Warm() {
  RegisterBrowserClass(WndProc);
  // Without a browser the window's messages go to the default handling.
  const korvac::UniqueWindow hidden(CreateWindowExW(WS_EX_TOOLWINDOW, kClassName, L"",
                                                    WS_OVERLAPPEDWINDOW, 0, 0, 64, 64, nullptr,
                                                    nullptr, ThisModule(), nullptr));
}

HWND BrowserWindow::Create(const cef_window_info_t& info) {
  RegisterBrowserClass(WndProc);
  std::wstring title(info.window_name.str ? info.window_name.str : L"", info.window_name.length);
  const DWORD style = StyleOf(info);
  HWND hwnd =
      CreateWindowExW(info.ex_style, kClassName, title.c_str(), style, info.x, info.y, info.width,
                      info.height, info.parent_window, info.menu, ThisModule(), this);
  window_.reset(hwnd);
  return hwnd;
}

LRESULT CALLBACK BrowserWindow::WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lp);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<BrowserWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  // The window is gone, however it went: nothing is left to destroy.
  if (self && msg == WM_NCDESTROY) self->window_.release();
  if (!self || !self->browser_) return DefWindowProcW(hwnd, msg, wp, lp);
  return self->Handle(hwnd, msg, wp, lp);
}

int BrowserWindow::Modifiers() const {
  int m = 0;
  if (KeyDown(VK_MENU)) m |= kAltKey;
  if (KeyDown(VK_CONTROL)) m |= kControlKey;
  if (KeyDown(VK_SHIFT)) m |= kShiftKey;
  return m;
}

void BrowserWindow::Mouse(const char* type, LPARAM lp, WPARAM, const char* button, int clicks) {
  Json p = {
      {"type", type},        {"x", GET_X_LPARAM(lp)}, {"y", GET_Y_LPARAM(lp)},   {"button", button},
      {"buttons", buttons_}, {"clickCount", clicks},  {"modifiers", Modifiers()}};
  browser_->DispatchInput("Input.dispatchMouseEvent", p);
}

void BrowserWindow::Wheel(HWND hwnd, WPARAM wp, LPARAM lp, bool horizontal) {
  POINT pt = {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
  ScreenToClient(hwnd, &pt);
  int delta = GET_WHEEL_DELTA_WPARAM(wp);
  // Wheel away from the user scrolls up, so the page's delta is negative.
  Json p = {{"type", "mouseWheel"},
            {"x", pt.x},
            {"y", pt.y},
            {"deltaX", horizontal ? delta : 0},
            {"deltaY", horizontal ? 0 : -delta},
            {"modifiers", Modifiers()}};
  browser_->DispatchInput("Input.dispatchMouseEvent", p);
}

void BrowserWindow::Key(const char* type, WPARAM vk, LPARAM lp) {
  Json p = {{"type", type},
            {"windowsVirtualKeyCode", static_cast<int>(vk)},
            {"nativeVirtualKeyCode", static_cast<int>(vk)},
            {"modifiers", Modifiers()},
            {"isSystemKey", false},
            {"autoRepeat", (lp & kKeyWasDown) != 0}};
  if (const KeyName* k = FindKey(vk)) {
    p["key"] = k->key;
    p["code"] = k->code;
    // Enter carries its character with the key-down, which is what submits
    // a form; its WM_CHAR is then not sent again.
    if (vk == VK_RETURN && std::string(type) == "rawKeyDown") {
      p["type"] = "keyDown";
      p["text"] = "\r";
      p["unmodifiedText"] = "\r";
    }
  } else if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) {
    p["code"] = std::string(vk <= '9' ? "Digit" : "Key") + static_cast<char>(vk);
  }
  browser_->DispatchInput("Input.dispatchKeyEvent", p);
}

void BrowserWindow::Char(WPARAM ch) {
  wchar_t c = static_cast<wchar_t>(ch);
  if (c >= 0xD800 && c <= 0xDBFF) {  // first half of a character outside the BMP
    high_surrogate_ = c;
    return;
  }
  std::wstring text;
  if (c >= 0xDC00 && c <= 0xDFFF) {
    if (!high_surrogate_) return;
    text = {high_surrogate_, c};
  } else {
    text = {c};
  }
  high_surrogate_ = 0;
  // Control characters act at key-down (Tab moves focus, Backspace deletes,
  // Enter submits).
  if (c < 0x20 || c == 0x7F) return;
  // Text is inserted as committed text, the way an input method commits
  // Chinese, so that every character reaches the focused field whole.
  browser_->DispatchInput("Input.insertText", {{"text", WideToUtf8(text)}});
}

void BrowserWindow::Paint(HWND hwnd) {
  const Picture* pic = browser_->picture();
  {
    korvac::ScopedPaint paint(hwnd);
    HDC dc = paint.dc();
    RECT client;
    GetClientRect(hwnd, &client);
    int pw = 0, ph = 0;
    if (pic) {
      BITMAPINFO bi = {};
      bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
      bi.bmiHeader.biWidth = pic->width;
      bi.bmiHeader.biHeight = -pic->height;  // rows top-down
      bi.bmiHeader.biPlanes = 1;
      bi.bmiHeader.biBitCount = 32;
      bi.bmiHeader.biCompression = BI_RGB;
      SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(pic->width),
                        static_cast<DWORD>(pic->height), 0, 0, 0,
                        static_cast<UINT>(pic->height), pic->pixels.data(), &bi, DIB_RGB_COLORS);
      pw = pic->width;
      ph = pic->height;
    }
    // Whatever the picture does not cover yet (a window just made larger).
    HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    RECT right = {pw, 0, client.right, client.bottom};
    RECT below = {0, ph, pw, client.bottom};
    if (right.left < right.right) FillRect(dc, &right, white);
    if (below.top < below.bottom) FillRect(dc, &below, white);
  }
  if (pic) browser_->OnPainted();
}

LRESULT BrowserWindow::Handle(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // An open select list takes the keyboard, the wheel over it and clicks.
  if (browser_->pickers().OnWindowMessage(msg, wp, lp)) return 0;
  const bool ime = (msg >= WM_IME_STARTCOMPOSITION && msg <= WM_IME_COMPOSITION) ||
                   (msg >= WM_IME_SETCONTEXT && msg <= WM_IME_KEYUP);
  LRESULT ime_result = 0;
  if (ime && browser_->page_input().OnImeMessage(msg, wp, lp, &ime_result)) return ime_result;
  switch (msg) {
    case WM_SETCURSOR:
      if (browser_->page_input().OnSetCursor(reinterpret_cast<HWND>(wp), lp)) return TRUE;
      break;
    case WM_PAINT:
      Paint(hwnd);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_SIZE:
      if (wp != SIZE_MINIMIZED) browser_->OnWindowResized(LOWORD(lp), HIWORD(lp));
      return 0;
    case WM_MOUSEMOVE:
      Mouse("mouseMoved", lp, wp,
            buttons_ & kLeftButton ? "left" : (buttons_ & kRightButton ? "right" : "none"), 0);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      browser_->page_input().OnMouseDown(msg, lp);
      SetCapture(hwnd);
      SetFocus(hwnd);
      buttons_ |= kLeftButton;
      Mouse("mousePressed", lp, wp, "left", msg == WM_LBUTTONDBLCLK ? 2 : 1);
      return 0;
    case WM_LBUTTONUP:
      ReleaseCapture();
      buttons_ &= ~kLeftButton;
      Mouse("mouseReleased", lp, wp, "left", 1);
      return 0;
    case WM_RBUTTONDOWN:
      browser_->page_input().OnMouseDown(msg, lp);
      buttons_ |= kRightButton;
      Mouse("mousePressed", lp, wp, "right", 1);
      return 0;
    case WM_RBUTTONUP:
      buttons_ &= ~kRightButton;
      Mouse("mouseReleased", lp, wp, "right", 1);
      return 0;
    case WM_MBUTTONDOWN:
      browser_->page_input().OnMouseDown(msg, lp);
      buttons_ |= kMiddleButton;
      Mouse("mousePressed", lp, wp, "middle", 1);
      return 0;
    case WM_MBUTTONUP:
      buttons_ &= ~kMiddleButton;
      Mouse("mouseReleased", lp, wp, "middle", 1);
      return 0;
    case WM_MOUSEWHEEL:
      browser_->page_input().OnWheel();
      Wheel(hwnd, wp, lp, false);
      return 0;
    case WM_MOUSEHWHEEL:
      Wheel(hwnd, wp, lp, true);
      return 0;
    case WM_KEYDOWN:
      if (!browser_->page_input().OnKeyDown(wp, false)) Key("rawKeyDown", wp, lp);
      return 0;
    case WM_SYSKEYDOWN:
      // F10 is a system key; with Shift it asks for the context menu.
      if (wp != VK_F10) break;
      browser_->page_input().OnKeyDown(wp, true);
      Key("rawKeyDown", wp, lp);
      return 0;
    case WM_KEYUP:
      Key("keyUp", wp, lp);
      return 0;
    case WM_CHAR:
      Char(wp);
      return 0;
    case WM_CLOSE:
      browser_->OnWindowCloseRequested();
      return 0;
    case WM_NCDESTROY: {
      BrowserImpl* browser = browser_;
      browser_ = nullptr;
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      browser->OnWindowDestroyed();
      return 0;
    }
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace korvac::runtime
