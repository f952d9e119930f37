/*
 * Finds processes by where their program lies: a Toolhelp snapshot lists every process,
 * ProcessImage reads each one's full program path, and ProcessesIn keeps those whose lower-cased
 * path starts with the lower-cased folder. EndProcessesIn terminates whatever that finds.
 */
#include "tests/support/processes.h"

#include <tlhelp32.h>

#include <cwctype>

#include "common/text.h"
#include "common/unique_handle.h"

namespace korvac::test {
namespace {

constexpr DWORD kEndWaitMs = 5000;

std::wstring Lower(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
  return text;
}

}  // namespace

std::wstring ProcessImage(DWORD process_id) {
  UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id));
  if (!process) return std::wstring();
  // A path longer than 1024 characters fails the query and reads as empty.
  wchar_t path[1024] = {};
  DWORD length = 1024;
  if (!QueryFullProcessImageNameW(process.get(), 0, path, &length)) return std::wstring();
  return std::wstring(path, length);
}

std::vector<DWORD> ProcessesIn(const std::wstring& folder) {
  std::vector<DWORD> found;
  UniqueFileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return found;
  const std::wstring wanted = Lower(folder);
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL ok = Process32FirstW(snapshot.get(), &entry); ok;
       ok = Process32NextW(snapshot.get(), &entry)) {
    // A process that cannot be opened gives an empty path and is never matched, unless `folder` is
    // empty, which matches every process.
    if (Lower(ProcessImage(entry.th32ProcessID)).compare(0, wanted.size(), wanted) == 0) {
      found.push_back(entry.th32ProcessID);
    }
  }
  return found;
}

void EndProcessesIn(const std::wstring& folder) {
  for (DWORD id : ProcessesIn(folder)) {
    UniqueHandle process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id));
    if (!process) continue;
    // Exit code 0, then up to kEndWaitMs (5 s) of waiting for each, moving on either way.
    TerminateProcess(process.get(), 0);
    WaitForSingleObject(process.get(), kEndWaitMs);
  }
}

// The ANSI path is converted with AnsiToWide and then handled the same way.
void EndProcessesIn(const std::string& folder) { EndProcessesIn(AnsiToWide(folder)); }

}  // namespace korvac::test
