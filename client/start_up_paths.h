#pragma once

#include <string>
#include <string_view>

namespace korvac {

// Where the client looks for its neighbours. Everything hangs off the folder
// of the executable, never the current folder, so a shortcut or a shell that
// starts the client elsewhere still finds the updater and the same cache.
struct StartUpPaths {
  std::wstring module_directory;  // up to and including the last backslash
  std::wstring updater;           // Loader.exe beside the client
  std::wstring cache_folder;      // no trailing backslash: the runtime's profile
  std::wstring log_file;

  static StartUpPaths FromModulePath(std::wstring_view module_path);
};

// A path without a backslash has no folder: the result is empty, so the
// neighbours resolve against the current folder.
std::wstring ModuleDirectoryOf(std::wstring_view module_path);

// The installer and the updater start the client with "ignore-update" so it
// does not hand over again. The test is a plain case-sensitive substring
// search over the whole raw command line, program path included, because
// that is what the updater and the installer have always relied on.
bool CommandLineIgnoresUpdate(std::wstring_view raw_command_line);

}  // namespace korvac
