#pragma once

#include <windows.h>
#include <objbase.h>

namespace korvac {

// COM on the calling thread for the object's lifetime (apartment
// threaded). CoUninitialize follows only an initialisation that succeeded,
// S_FALSE (already initialised) included, as each such call must be
// balanced and a failed one must not be.
class ScopedCom {
 public:
  ScopedCom() : result_(CoInitialize(nullptr)) {}
  ~ScopedCom() {
    if (SUCCEEDED(result_)) CoUninitialize();
  }
  ScopedCom(const ScopedCom&) = delete;
  ScopedCom& operator=(const ScopedCom&) = delete;

  bool ok() const { return SUCCEEDED(result_); }
  HRESULT result() const { return result_; }

 private:
  HRESULT result_;
};

}  // namespace korvac
