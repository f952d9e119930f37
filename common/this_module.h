#pragma once

#include <windows.h>

namespace korvac {

// The module (program or DLL) this code is linked into: where its window
// classes and resources are registered and found.
HMODULE ThisModule();

}  // namespace korvac
