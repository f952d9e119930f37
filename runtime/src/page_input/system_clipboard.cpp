#include "page_input/system_clipboard.h"

#include <cwchar>

#include "common/unique_handle.h"

namespace korvac::runtime {
namespace {

// The clipboard opened by this thread for as long as the object lives.
class OpenedClipboard {
 public:
  explicit OpenedClipboard(HWND owner) {
    // Another program may have it open for a moment.
    for (int attempt = 0; attempt < 10 && !open_; ++attempt) {
      open_ = OpenClipboard(owner) != FALSE;
      if (!open_) Sleep(20);
    }
  }
  ~OpenedClipboard() {
    if (open_) CloseClipboard();
  }
  OpenedClipboard(const OpenedClipboard&) = delete;
  OpenedClipboard& operator=(const OpenedClipboard&) = delete;
  explicit operator bool() const { return open_; }

 private:
  bool open_ = false;
};

// A global memory block locked for as long as the object lives.
class GlobalLockGuard {
 public:
  explicit GlobalLockGuard(HGLOBAL memory) : memory_(memory), data_(GlobalLock(memory)) {}
  ~GlobalLockGuard() {
    if (data_) GlobalUnlock(memory_);
  }
  GlobalLockGuard(const GlobalLockGuard&) = delete;
  GlobalLockGuard& operator=(const GlobalLockGuard&) = delete;
  void* data() const { return data_; }

 private:
  HGLOBAL memory_;
  void* data_;
};

struct GlobalMemTraits {
  using Type = HGLOBAL;
  static Type Empty() { return nullptr; }
  static void Close(Type m) { ::GlobalFree(m); }
};
using UniqueGlobal = UniqueResource<GlobalMemTraits>;

}  // namespace

bool PutClipboardText(HWND owner, const std::wstring& text) {
  const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  UniqueGlobal memory(GlobalAlloc(GMEM_MOVEABLE, bytes));
  if (!memory) return false;
  {
    GlobalLockGuard lock(memory.get());
    if (!lock.data()) return false;
    std::wmemcpy(static_cast<wchar_t*>(lock.data()), text.c_str(), text.size() + 1);
  }
  OpenedClipboard clipboard(owner);
  if (!clipboard || !EmptyClipboard()) return false;
  if (!SetClipboardData(CF_UNICODETEXT, memory.get())) return false;
  memory.release();  // the clipboard owns it now
  return true;
}

std::optional<std::wstring> ClipboardText(HWND owner) {
  if (!ClipboardHasText()) return std::nullopt;
  OpenedClipboard clipboard(owner);
  if (!clipboard) return std::nullopt;
  HANDLE data = GetClipboardData(CF_UNICODETEXT);  // the clipboard keeps it
  if (!data) return std::nullopt;
  GlobalLockGuard lock(data);
  if (!lock.data()) return std::nullopt;
  // Another program's block need not end in a NUL: never read past it.
  const size_t capacity = GlobalSize(data) / sizeof(wchar_t);
  const wchar_t* chars = static_cast<const wchar_t*>(lock.data());
  return std::wstring(chars, wcsnlen(chars, capacity));
}

bool ClipboardHasText() { return IsClipboardFormatAvailable(CF_UNICODETEXT) != FALSE; }

}  // namespace korvac::runtime
