/*
 * Finds a running client's window and asks it to close, and enables a privilege in the installer's
 * own token. FindClientWindow walks a process snapshot for Korvac.exe. For each match it
 * enumerates top-level windows, looking for one owned by that process that has a grandparent.
 * CloseRunningClient does anything only while the client's named mutex exists. It posts WM_CLOSE
 * to the found window, or else to a window of the browser class, then always waits one second.
 */
#include "installer/client_control.h"

#include <tlhelp32.h>

#include <cstring>

#include "common/unique_handle.h"

namespace korvac {
namespace {

// A client that is asked to close gets this long before the installation
// goes on; nothing checks that it has gone.
constexpr DWORD kCloseGraceMs = 1000;
constexpr char kClientMutexName[] = "KorvacCef";
constexpr char kClientProgramName[] = "Korvac.exe";
constexpr char kBrowserWindowClass[] = "CefBrowserWindow";

struct WindowSearch {
  DWORD process_id;
  HWND found;
};

BOOL CALLBACK FindWindowOfProcess(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<WindowSearch*>(param);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  // Returning TRUE lets EnumWindows move on to the next window.
  if (owner != search->process_id) return TRUE;
  // The browser window is the grandparent of the client's top-level
  // window chain.
  HWND grandparent = GetParent(GetParent(window));
  // A window with fewer than two ancestors is skipped and the search goes on.
  if (grandparent == nullptr) return TRUE;
  search->found = grandparent;
  // FALSE stops the enumeration once a grandparent has been stored.
  return FALSE;
}

}  // namespace

HWND FindClientWindow() {
  UniqueFileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return nullptr;
  PROCESSENTRY32 entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL ok = Process32First(snapshot.get(), &entry); ok;
       ok = Process32Next(snapshot.get(), &entry)) {
    // The comparison is exact and case-sensitive, so "korvac.exe" does not match.
    if (std::strcmp(entry.szExeFile, kClientProgramName) != 0) continue;
    WindowSearch search{entry.th32ProcessID, nullptr};
    EnumWindows(FindWindowOfProcess, reinterpret_cast<LPARAM>(&search));
    // The first Korvac.exe process that has such a window wins.
    if (search.found != nullptr) return search.found;
  }
  return nullptr;
}

void CloseRunningClient() {
  UniqueHandle mutex(OpenMutexA(MUTEX_ALL_ACCESS, FALSE, kClientMutexName));
  if (!mutex) return;
  HWND window = FindClientWindow();
  // The class fallback matches a window of that class in any process, such as the test's hidden
  // window.
  if (window == nullptr) window = FindWindowA(kBrowserWindowClass, nullptr);
  if (window != nullptr) PostMessageA(window, WM_CLOSE, 0, 0);
  // The pause happens whenever the mutex exists, even when no window was found to ask.
  Sleep(kCloseGraceMs);
}

void EnableDebugPrivilege() {
  HANDLE raw_token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &raw_token)) {
    return;
  }
  UniqueHandle token(raw_token);
  TOKEN_PRIVILEGES privileges{};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  // When the lookup fails, nothing is adjusted. The result of AdjustTokenPrivileges is not
  // checked.
  if (!LookupPrivilegeValueA(nullptr, "SeDebugPrivilege", &privileges.Privileges[0].Luid)) return;
  AdjustTokenPrivileges(token.get(), FALSE, &privileges, sizeof(privileges), nullptr, nullptr);
}

}  // namespace korvac
