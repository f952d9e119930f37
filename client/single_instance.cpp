/*
 * Keeps one client running per session. A named mutex shows that a client is already running. A
 * second start walks the top-level windows for the first browser window owned by another process
 * whose image has the client's file name, then restores and raises that window.
 */
#include "client/single_instance.h"

#include <string>

namespace korvac {
namespace {

constexpr wchar_t kMutexName[] = L"KorvacCef";
constexpr wchar_t kBrowserWindowClass[] = L"CefBrowserWindow";

bool IsKorvacProcess(DWORD process_id) {
  UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id));
  if (!process) return false;
  wchar_t path[MAX_PATH * 2] = {};
  DWORD length = MAX_PATH * 2;
  // The image path is compared by file name only, ignoring case, so a copy of the client in any
  // folder counts.
  if (!QueryFullProcessImageNameW(process.get(), 0, path, &length)) return false;
  const std::wstring image(path, length);
  const size_t slash = image.find_last_of(L"\\/");
  const std::wstring name = slash == std::wstring::npos ? image : image.substr(slash + 1);
  return CompareStringOrdinal(name.c_str(), -1, L"Korvac.exe", -1, TRUE) == CSTR_EQUAL;
}

BOOL CALLBACK FindRunningClientWindow(HWND window, LPARAM found) {
  wchar_t class_name[64] = {};
  if (!GetClassNameW(window, class_name, 64) || wcscmp(class_name, kBrowserWindowClass) != 0) {
    return TRUE;
  }
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  // Windows of this process and of other programs are skipped. Returning FALSE after the store
  // stops EnumWindows at the first match.
  if (owner == GetCurrentProcessId() || !IsKorvacProcess(owner)) return TRUE;
  *reinterpret_cast<HWND*>(found) = window;
  return FALSE;
}

}  // namespace

bool SingleInstance::AcquireOrDetectRunning() {
  mutex_.reset(CreateMutexW(nullptr, FALSE, kMutexName));
  const DWORD error = GetLastError();
  return mutex_ && error == ERROR_ALREADY_EXISTS;
}

void SingleInstance::ActivateRunningClient() {
  HWND window = nullptr;
  EnumWindows(FindRunningClientWindow, reinterpret_cast<LPARAM>(&window));
  if (window == nullptr) return;
  if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
  SetForegroundWindow(window);
}

}  // namespace korvac
