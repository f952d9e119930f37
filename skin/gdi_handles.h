#pragma once

#include <windows.h>

#include "common/gdi_handles.h"

// Owners of the GDI resources the toolkit makes.
namespace SkinUI {

using korvac::ScopedSelect;
using korvac::UniqueGdiObject;
using korvac::UniqueMemoryDc;
using korvac::UniqueWindow;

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

// Narrows a device context's clip region to `region` (device coordinates)
// for one scope, then puts the old clip region back. Unlike SaveDC and
// RestoreDC it touches nothing else: restoring a whole state selects the
// font again, and under Wine every font selected into a context asks the X
// resource database, which reads its files anew each time when the user
// has none.
class ScopedClip {
 public:
  ScopedClip(HDC dc, HRGN region) : dc_(dc) { Narrow(region); }
  ScopedClip(HDC dc, const RECT& rect) : dc_(dc) {
    const UniqueGdiObject region(::CreateRectRgnIndirect(&rect));
    Narrow(static_cast<HRGN>(region.get()));
  }
  ~ScopedClip() { ::SelectClipRgn(dc_, static_cast<HRGN>(saved_.get())); }
  ScopedClip(const ScopedClip&) = delete;
  ScopedClip& operator=(const ScopedClip&) = delete;

 private:
  void Narrow(HRGN region) {
    saved_.reset(::CreateRectRgn(0, 0, 0, 0));
    if (saved_ && ::GetClipRgn(dc_, static_cast<HRGN>(saved_.get())) != 1) saved_.reset();  // none
    ::ExtSelectClipRgn(dc_, region, RGN_AND);
  }

  HDC dc_;
  UniqueGdiObject saved_;  // null: the context had no clip region
};

}  // namespace SkinUI
