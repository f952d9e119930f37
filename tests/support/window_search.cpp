/*
 * Collects a process's visible top-level windows of one class. A capture-free lambda serves as the
 * EnumWindows callback and reaches the filter and the result through LPARAM.
 */
#include "tests/support/window_search.h"

#include <cwchar>

namespace korvac::test {

std::vector<HWND> VisibleWindowsOf(DWORD process_id, const wchar_t* class_name) {
  struct Search {
    DWORD process_id;
    const wchar_t* class_name;
    std::vector<HWND> windows;
  } search{process_id, class_name, {}};
  EnumWindows(
      [](HWND window, LPARAM param) -> BOOL {
        auto* s = reinterpret_cast<Search*>(param);
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        wchar_t name[256] = {};
        GetClassNameW(window, name, 256);
        if (owner == s->process_id && std::wcscmp(name, s->class_name) == 0 &&
            IsWindowVisible(window)) {
          s->windows.push_back(window);
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.windows;
}

}  // namespace korvac::test
