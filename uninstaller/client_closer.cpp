#include "uninstaller/client_closer.h"

#include <tlhelp32.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/unique_handle.h"

namespace korvac {
namespace uninstall {
namespace {

// The wParam the uninstaller's close request has always carried.
constexpr WPARAM kCloseMarker = 1336;

std::vector<DWORD> ClientProcessIds() {
  std::vector<DWORD> ids;
  UniqueFileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return ids;
  PROCESSENTRY32 entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL ok = Process32First(snapshot.get(), &entry); ok;
       ok = Process32Next(snapshot.get(), &entry)) {
    if (_stricmp(entry.szExeFile, "Korvac.exe") == 0) ids.push_back(entry.th32ProcessID);
  }
  return ids;
}

struct CloseRequest {
  const std::vector<DWORD>* clients;
  std::vector<DWORD> asked;  // processes whose windows were asked to close
};

// The browser window's title is the page's title once a page has set one,
// so the window is found by its class and its process, not by "Korvac".
BOOL CALLBACK AskToClose(HWND window, LPARAM param) {
  auto* request = reinterpret_cast<CloseRequest*>(param);
  char class_name[64] = {};
  GetClassNameA(window, class_name, sizeof(class_name));
  if (std::strcmp(class_name, "CefBrowserWindow") != 0) return TRUE;
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  const bool of_client = std::find(request->clients->begin(), request->clients->end(), owner) !=
                         request->clients->end();
  char title[16] = {};
  GetWindowTextA(window, title, sizeof(title));
  if (!of_client && std::strcmp(title, "Korvac") != 0) return TRUE;
  PostMessageA(window, WM_CLOSE, kCloseMarker, reinterpret_cast<LPARAM>(window));
  request->asked.push_back(owner);
  return TRUE;
}

}  // namespace

void CloseRunningClient(DWORD wait_ms) {
  {
    UniqueHandle mutex(OpenMutexA(MUTEX_ALL_ACCESS, FALSE, "KorvacCef"));
    if (!mutex) return;
  }
  const std::vector<DWORD> clients = ClientProcessIds();
  CloseRequest request{&clients, {}};
  EnumWindows(AskToClose, reinterpret_cast<LPARAM>(&request));
  if (request.asked.empty()) {
    Sleep(1000);
    return;
  }
  // Every client process is waited for: those without a window of their own
  // (helpers of the browser) end with the one that has it.
  std::vector<UniqueHandle> processes;
  std::vector<HANDLE> waits;
  std::vector<DWORD> ids = clients;
  ids.insert(ids.end(), request.asked.begin(), request.asked.end());
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  for (DWORD id : ids) {
    UniqueHandle process(OpenProcess(SYNCHRONIZE, FALSE, id));
    if (!process) continue;
    waits.push_back(process.get());
    processes.push_back(std::move(process));
    if (waits.size() == MAXIMUM_WAIT_OBJECTS) break;
  }
  if (!waits.empty()) {
    WaitForMultipleObjects(static_cast<DWORD>(waits.size()), waits.data(), TRUE, wait_ms);
  }
}

}  // namespace uninstall
}  // namespace korvac
