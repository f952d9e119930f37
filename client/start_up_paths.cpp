/*
 * Derives the updater, cache folder and log file from the executable's folder, and tests the
 * command line for the switch that skips the update hand-over.
 */
#include "client/start_up_paths.h"

namespace korvac {

std::wstring ModuleDirectoryOf(std::wstring_view module_path) {
  const size_t slash = module_path.find_last_of(L'\\');
  if (slash == std::wstring_view::npos) return std::wstring();
  return std::wstring(module_path.substr(0, slash + 1));
}

StartUpPaths StartUpPaths::FromModulePath(std::wstring_view module_path) {
  StartUpPaths paths;
  paths.module_directory = ModuleDirectoryOf(module_path);
  paths.updater = paths.module_directory + L"Loader.exe";
  paths.cache_folder = paths.module_directory + L"browserCache";
  paths.log_file = paths.module_directory + L"browserCache\\Korvac_log.txt";
  return paths;
}

bool CommandLineIgnoresUpdate(std::wstring_view raw_command_line) {
  return raw_command_line.find(L"ignore-update") != std::wstring_view::npos;
}

}  // namespace korvac
