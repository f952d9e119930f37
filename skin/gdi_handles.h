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

}  // namespace SkinUI
