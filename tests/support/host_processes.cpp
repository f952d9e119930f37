/*
 * Lets a Windows program under Wine see and end host (Linux) processes by reading the host's /proc
 * through the Z: drive. HostProcessesWith walks the numbered folders of /proc and splits each
 * cmdline file at its NUL bytes into arguments. HostProcessAlive treats a non-empty cmdline as a
 * running process. KillHostProcess starts the host's kill program as an ordinary Windows process.
 * UnixPath asks Wine's own kernel32 export for a path's host name.
 */
#include "tests/support/host_processes.h"

#include <windows.h>

#include <cwctype>

#include "common/unique_handle.h"
#include "tests/support/files.h"

namespace korvac::test {
namespace {

// How long KillHostProcess waits for the kill program itself to finish; the killed process is not
// waited for.
constexpr DWORD kKillWaitMs = 10000;

std::wstring CommandLineFile(const std::wstring& pid) { return L"Z:\\proc\\" + pid + L"\\cmdline"; }

}  // namespace

std::string UnixPath(const std::wstring& path) {
  using ToUnix = char*(CDECL*)(const wchar_t*);
  // Looked up at run time because only Wine's kernel32 exports this name; elsewhere GetProcAddress
  // gives null and the result is empty.
  const auto to_unix = reinterpret_cast<ToUnix>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (to_unix == nullptr) return std::string();
  // Wine hands the name back in a buffer of the process heap.
  const UniqueProcessHeap unix_path(to_unix(path.c_str()));
  return unix_path ? std::string(static_cast<const char*>(unix_path.get())) : std::string();
}

std::vector<HostProcess> HostProcessesWith(const std::string& needle) {
  std::vector<HostProcess> found;
  WIN32_FIND_DATAW entry{};
  const UniqueFindHandle find(FindFirstFileW(L"Z:\\proc\\*", &entry));
  // An invalid find handle converts to false, so when Z:\proc is missing the list is empty.
  for (bool more = static_cast<bool>(find); more; more = FindNextFileW(find.get(), &entry)) {
    // Only folders whose name starts with a digit are processes; entries such as "self" are
    // skipped.
    if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !iswdigit(entry.cFileName[0])) {
      continue;
    }
    const std::string raw = ReadFileText(CommandLineFile(entry.cFileName));
    if (raw.find(needle) == std::string::npos) continue;
    HostProcess process;
    // _wtoi reads the leading digits of the folder name.
    process.pid = _wtoi(entry.cFileName);
    // Each argument ends in a NUL: "kill\0-9\0123\0" gives "kill", "-9", "123", and the final NUL
    // ends the loop without an empty trailing argument. A last argument with no NUL after it is
    // still kept.
    for (size_t start = 0; start < raw.size();) {
      size_t end = raw.find('\0', start);
      if (end == std::string::npos) end = raw.size();
      process.arguments.push_back(raw.substr(start, end - start));
      start = end + 1;
    }
    found.push_back(std::move(process));
  }
  return found;
}

bool HostProcessAlive(int pid) { return !ReadFileText(CommandLineFile(std::to_wstring(pid))).empty(); }

bool KillHostProcess(int pid) {
  // CreateProcessW may write into its command line, so it gets the writable buffer of a
  // std::wstring.
  std::wstring line = L"Z:\\bin\\kill -9 " + std::to_wstring(pid);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(L"Z:\\bin\\kill", line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &started)) {
    return false;
  }
  const UniqueHandle process(started.hProcess);
  const UniqueHandle thread(started.hThread);
  // True means only that kill was started; neither the wait's result nor kill's exit code is
  // looked at.
  WaitForSingleObject(process.get(), kKillWaitMs);
  return true;
}

}  // namespace korvac::test
