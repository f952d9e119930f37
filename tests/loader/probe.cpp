// Test probe with two roles, chosen by its own file name:
// - as Korvac.exe it records the time and its command line in started.txt
//   beside itself;
// - otherwise it is the caller of Loader.exe: "probe LOADER MS" starts
//   LOADER, lingers MS milliseconds and records the time it leaves in
//   caller_exit.txt beside itself.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

#include "common/text.h"
#include "common/unique_handle.h"

namespace {

std::wstring Beside(const std::wstring& name) {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring dir(path);
  return dir.substr(0, dir.find_last_of(L'\\') + 1) + name;
}

void Record(const std::wstring& file, const std::wstring& text) {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  const unsigned long long t = (static_cast<unsigned long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  FILE* f = _wfopen(file.c_str(), L"wb");
  if (!f) return;
  fprintf(f, "%llu\n%s\n", t, korvac::WideToUtf8(text).c_str());
  fclose(f);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring name(self);
  name = name.substr(name.find_last_of(L'\\') + 1);
  if (_wcsicmp(name.c_str(), L"Korvac.exe") == 0) {
    Record(Beside(L"started.txt"), GetCommandLineW());
    return 0;
  }

  int argc = 0;
  const korvac::UniqueLocal arguments(CommandLineToArgvW(GetCommandLineW(), &argc));
  const auto* argv = static_cast<LPWSTR*>(arguments.get());
  if (argv == nullptr || argc < 3) return 2;
  std::wstring loader = argv[1];
  const DWORD linger = static_cast<DWORD>(_wtoi(argv[2]));

  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION started{};
  std::wstring command_line = L"\"" + loader + L"\"";
  if (!CreateProcessW(loader.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &started)) {
    return 3;
  }
  korvac::UniqueHandle thread(started.hThread);
  korvac::UniqueHandle process(started.hProcess);
  Sleep(linger);
  Record(Beside(L"caller_exit.txt"), L"");
  return 0;
}
