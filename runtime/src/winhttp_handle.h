/*
 * Adapts WinHTTP handles to UniqueResource: a null handle is empty, and closing calls
 * WinHttpCloseHandle.
 */
#pragma once

#include <windows.h>
#include <winhttp.h>

#include "common/unique_handle.h"

namespace korvac::runtime {

struct WinHttpTraits {
  using Type = HINTERNET;
  static Type Empty() { return nullptr; }
  static void Close(Type h) { WinHttpCloseHandle(h); }
};
using UniqueInternet = UniqueResource<WinHttpTraits>;

}  // namespace korvac::runtime
