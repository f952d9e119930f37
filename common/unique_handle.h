#pragma once

#include <windows.h>
#include <objbase.h>

#include <utility>

namespace korvac {

// Move-only owner of one Win32 resource; Traits names its empty value and
// the one function that releases it.
template <typename Traits>
class UniqueResource {
 public:
  using Type = typename Traits::Type;

  UniqueResource() = default;
  explicit UniqueResource(Type value) : value_(value) {}
  ~UniqueResource() { reset(); }
  UniqueResource(UniqueResource&& other) noexcept : value_(other.release()) {}
  UniqueResource& operator=(UniqueResource&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  UniqueResource(const UniqueResource&) = delete;
  UniqueResource& operator=(const UniqueResource&) = delete;

  Type get() const { return value_; }
  explicit operator bool() const { return value_ != Traits::Empty(); }
  Type release() { return std::exchange(value_, Traits::Empty()); }
  void reset(Type value = Traits::Empty()) {
    if (value_ != Traits::Empty()) Traits::Close(value_);
    value_ = value;
  }
  // For out-parameters of creation calls.
  Type* put() {
    reset();
    return &value_;
  }

 private:
  Type value_ = Traits::Empty();
};

struct HandleTraits {  // kernel objects whose empty value is null
  using Type = HANDLE;
  static Type Empty() { return nullptr; }
  static void Close(Type h) { ::CloseHandle(h); }
};
struct FileHandleTraits {  // CreateFile and snapshots: empty is INVALID_HANDLE_VALUE
  using Type = HANDLE;
  static Type Empty() { return INVALID_HANDLE_VALUE; }
  static void Close(Type h) { ::CloseHandle(h); }
};
struct FindHandleTraits {
  using Type = HANDLE;
  static Type Empty() { return INVALID_HANDLE_VALUE; }
  static void Close(Type h) { ::FindClose(h); }
};
struct RegKeyTraits {
  using Type = HKEY;
  static Type Empty() { return nullptr; }
  static void Close(Type k) { ::RegCloseKey(k); }
};
struct LocalMemTraits {
  using Type = HLOCAL;
  static Type Empty() { return nullptr; }
  static void Close(Type m) { ::LocalFree(m); }
};

struct CoTaskMemTraits {  // buffers the shell and COM hand back to their caller
  using Type = void*;
  static Type Empty() { return nullptr; }
  static void Close(Type m) { ::CoTaskMemFree(m); }
};

struct ModuleTraits {  // LoadLibrary
  using Type = HMODULE;
  static Type Empty() { return nullptr; }
  static void Close(Type module) { ::FreeLibrary(module); }
};
struct ProcessHeapTraits {  // buffers a foreign function allocates on the process heap
  using Type = void*;
  static Type Empty() { return nullptr; }
  static void Close(Type m) { ::HeapFree(::GetProcessHeap(), 0, m); }
};

using UniqueHandle = UniqueResource<HandleTraits>;
using UniqueFileHandle = UniqueResource<FileHandleTraits>;
using UniqueFindHandle = UniqueResource<FindHandleTraits>;
using UniqueRegKey = UniqueResource<RegKeyTraits>;
using UniqueLocal = UniqueResource<LocalMemTraits>;
using UniqueCoTaskMem = UniqueResource<CoTaskMemTraits>;
using UniqueModule = UniqueResource<ModuleTraits>;
using UniqueProcessHeap = UniqueResource<ProcessHeapTraits>;

}  // namespace korvac
