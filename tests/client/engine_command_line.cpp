#include "engine_command_line.h"

#include <windows.h>

#include "client_run.h"
#include "common/unique_handle.h"

namespace korvac_test {

std::vector<std::vector<std::string>> EngineCommandLines(const std::string& marker) {
  std::vector<std::vector<std::string>> found;
  WIN32_FIND_DATAW entry{};
  korvac::UniqueFindHandle find(FindFirstFileW(L"Z:\\proc\\*", &entry));
  if (!find) return found;
  do {
    if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !iswdigit(entry.cFileName[0])) {
      continue;
    }
    const std::string raw =
        ReadFileText(std::wstring(L"Z:\\proc\\") + entry.cFileName + L"\\cmdline");
    if (raw.find(marker) == std::string::npos) continue;
    std::vector<std::string> arguments;
    size_t start = 0;
    while (start < raw.size()) {
      size_t end = raw.find('\0', start);
      if (end == std::string::npos) end = raw.size();
      arguments.push_back(raw.substr(start, end - start));
      start = end + 1;
    }
    // The engine's own process, not its helpers: the one the runtime talks to.
    for (const std::string& a : arguments) {
      if (a == "--remote-debugging-pipe") {
        found.push_back(arguments);
        break;
      }
    }
  } while (FindNextFileW(find.get(), &entry));
  return found;
}

}  // namespace korvac_test
