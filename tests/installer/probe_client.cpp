// Stands in for Korvac.exe in the probe installer's payload. Started as
// "sleep=MS" it only lives that long (a caller to wait for); otherwise it
// records how it was started in "launched.txt" beside itself: the command
// line, the current folder and its start time (FILETIME, decimal).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  const char* command_line = GetCommandLineA();
  if (const char* sleep = std::strstr(command_line, "sleep=")) {
    Sleep(static_cast<DWORD>(std::atoi(sleep + 6)));
    return 0;
  }
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  const unsigned long long start =
      (static_cast<unsigned long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime;

  char self[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string record = self;
  record.resize(record.find_last_of('\\') + 1);
  record += "launched.txt";
  char folder[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, folder);

  // Written under another name and renamed, so a reader never sees half.
  const std::string part = record + ".part";
  if (std::FILE* file = std::fopen(part.c_str(), "wb")) {
    std::fprintf(file, "%s\n%s\n%llu\n", command_line, folder, start);
    std::fclose(file);
    MoveFileExA(part.c_str(), record.c_str(), MOVEFILE_REPLACE_EXISTING);
  }
  return 0;
}
