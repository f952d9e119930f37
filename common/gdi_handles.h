#pragma once

#include <windows.h>

#include <utility>

#include "common/unique_handle.h"

// Owners of windows, device contexts and GDI objects.
namespace korvac {

struct GdiObjectTraits {  // bitmaps, fonts, pens, brushes, regions
  using Type = HGDIOBJ;
  static Type Empty() { return nullptr; }
  static void Close(Type object) { ::DeleteObject(object); }
};
struct MemoryDcTraits {  // CreateCompatibleDC
  using Type = HDC;
  static Type Empty() { return nullptr; }
  static void Close(Type dc) { ::DeleteDC(dc); }
};
struct WindowTraits {  // a window no owner destroys with itself
  using Type = HWND;
  static Type Empty() { return nullptr; }
  static void Close(Type hwnd) { ::DestroyWindow(hwnd); }
};

using UniqueGdiObject = UniqueResource<GdiObjectTraits>;
using UniqueMemoryDc = UniqueResource<MemoryDcTraits>;
using UniqueWindow = UniqueResource<WindowTraits>;

// The device context GetDC lends for a window (the screen's for null),
// given back to that window.
class WindowDc {
 public:
  WindowDc() = default;
  explicit WindowDc(HWND window) : window_(window), dc_(::GetDC(window)) {}
  ~WindowDc() { reset(); }
  WindowDc(WindowDc&& other) noexcept
      : window_(other.window_), dc_(std::exchange(other.dc_, nullptr)) {}
  WindowDc& operator=(WindowDc&& other) noexcept {
    if (this != &other) {
      reset();
      window_ = other.window_;
      dc_ = std::exchange(other.dc_, nullptr);
    }
    return *this;
  }
  WindowDc(const WindowDc&) = delete;
  WindowDc& operator=(const WindowDc&) = delete;

  HDC get() const { return dc_; }
  explicit operator bool() const { return dc_ != nullptr; }
  void reset() {
    if (dc_ != nullptr) ::ReleaseDC(window_, std::exchange(dc_, nullptr));
  }

 private:
  HWND window_ = nullptr;
  HDC dc_ = nullptr;
};

// An object selected into a device context for one scope; the one it
// replaced is selected again at the end.
class ScopedSelect {
 public:
  ScopedSelect(HDC dc, HGDIOBJ object) : dc_(dc), old_(::SelectObject(dc, object)) {}
  ~ScopedSelect() {
    if (old_ != nullptr && old_ != HGDI_ERROR) ::SelectObject(dc_, old_);
  }
  ScopedSelect(const ScopedSelect&) = delete;
  ScopedSelect& operator=(const ScopedSelect&) = delete;

 private:
  HDC dc_;
  HGDIOBJ old_;
};

// One WM_PAINT's BeginPaint, ended with the scope.
class ScopedPaint {
 public:
  explicit ScopedPaint(HWND window) : window_(window) { ::BeginPaint(window_, &paint_); }
  ~ScopedPaint() { ::EndPaint(window_, &paint_); }
  ScopedPaint(const ScopedPaint&) = delete;
  ScopedPaint& operator=(const ScopedPaint&) = delete;

  HDC dc() const { return paint_.hdc; }
  const RECT& area() const { return paint_.rcPaint; }

 private:
  HWND window_;
  PAINTSTRUCT paint_{};
};

}  // namespace korvac
