#pragma once

// Top-level windows of the desktop, found as a test driver looks for them.
#include <windows.h>

#include <vector>

namespace korvac::test {

// Visible top-level windows of a window class in a process.
std::vector<HWND> VisibleWindowsOf(DWORD process_id, const wchar_t* class_name);

}  // namespace korvac::test
