// Stand-in for the product's updater: it finds no update, waits for the
// program that started it to end, and starts Korvac.exe beside it with
// "ignore-update" so that the client does not hand over again.
//
// The wait matters: the client that hands over still holds its single-instance
// mutex until it exits, and a client started before that would find the
// mutex taken and quit.
#include <windows.h>
#include <tlhelp32.h>

#include <string>

#include "common/unique_handle.h"

namespace {

constexpr DWORD kParentWaitMs = 30000;

DWORD ParentProcessId() {
  korvac::UniqueFileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return 0;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof(entry);
  const DWORD self = GetCurrentProcessId();
  for (BOOL ok = Process32FirstW(snapshot.get(), &entry); ok;
       ok = Process32NextW(snapshot.get(), &entry)) {
    if (entry.th32ProcessID == self) return entry.th32ParentProcessID;
  }
  return 0;
}

ULONGLONG CreationTime(HANDLE process) {
  FILETIME created{}, exited{}, kernel{}, user{};
  if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
  return (static_cast<ULONGLONG>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

// Waits for the process that started us. A process id can be reused once its
// owner has ended, so a "parent" created after us is not the caller.
void WaitForCaller() {
  const DWORD parent_id = ParentProcessId();
  if (parent_id == 0) return;
  korvac::UniqueHandle parent(
      OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, parent_id));
  if (!parent) return;
  if (CreationTime(parent.get()) > CreationTime(GetCurrentProcess())) return;
  WaitForSingleObject(parent.get(), kParentWaitMs);
}

std::wstring ModuleDirectory() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring dir(path);
  const size_t slash = dir.find_last_of(L'\\');
  return slash == std::wstring::npos ? std::wstring() : dir.substr(0, slash + 1);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  WaitForCaller();

  const std::wstring client = ModuleDirectory() + L"Korvac.exe";
  std::wstring command_line = L"\"" + client + L"\" ignore-update";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION started{};
  if (CreateProcessW(client.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                     nullptr, &startup, &started)) {
    korvac::UniqueHandle thread(started.hThread);
    korvac::UniqueHandle process(started.hProcess);
  }
  return 0;
}
