#pragma once

#include <windows.h>

#include "common/unique_handle.h"

// Owners of the GDI resources the toolkit makes.
namespace SkinUI {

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
struct WindowTraits {
  using Type = HWND;
  static Type Empty() { return nullptr; }
  static void Close(Type hwnd) { ::DestroyWindow(hwnd); }
};

using UniqueGdiObject = korvac::UniqueResource<GdiObjectTraits>;
using UniqueMemoryDc = korvac::UniqueResource<MemoryDcTraits>;
using UniqueWindow = korvac::UniqueResource<WindowTraits>;

// Selects an object into a device context for one scope.
class ScopedSelect {
 public:
  ScopedSelect(HDC dc, HGDIOBJ object) : dc_(dc), old_(::SelectObject(dc, object)) {}
  ~ScopedSelect() { ::SelectObject(dc_, old_); }
  ScopedSelect(const ScopedSelect&) = delete;
  ScopedSelect& operator=(const ScopedSelect&) = delete;

 private:
  HDC dc_;
  HGDIOBJ old_;
};

// Saves a device context's state (clip region included) for one scope.
class ScopedDcState {
 public:
  explicit ScopedDcState(HDC dc) : dc_(dc), state_(::SaveDC(dc)) {}
  ~ScopedDcState() { ::RestoreDC(dc_, state_); }
  ScopedDcState(const ScopedDcState&) = delete;
  ScopedDcState& operator=(const ScopedDcState&) = delete;

 private:
  HDC dc_;
  int state_;
};

}  // namespace SkinUI
