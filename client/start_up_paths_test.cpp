#include "client/start_up_paths.h"

#include <gtest/gtest.h>

namespace korvac {
namespace {

TEST(StartUpPathsTest, NeighboursHangOffTheExecutableFolder) {
  struct Case {
    const wchar_t* module_path;
    const wchar_t* directory;
  } cases[] = {
      {L"C:\\Program Files\\Korvaria\\Korvac.exe", L"C:\\Program Files\\Korvaria\\"},
      {L"\\\\server\\share\\Korvac.exe", L"\\\\server\\share\\"},  // UNC keeps its prefix
      {L"Korvac.exe", L""},              // no folder: resolve against the current one
      {L"", L""},                        // GetModuleFileNameW failed
      {L"C:\\a/b/Korvac.exe", L"C:\\"},  // only backslashes separate
  };
  for (const Case& c : cases) {
    const StartUpPaths paths = StartUpPaths::FromModulePath(c.module_path);
    EXPECT_EQ(paths.module_directory, c.directory) << c.module_path;
    EXPECT_EQ(paths.updater, std::wstring(c.directory) + L"Loader.exe");
    EXPECT_EQ(paths.cache_folder, std::wstring(c.directory) + L"browserCache");
    EXPECT_EQ(paths.log_file, std::wstring(c.directory) + L"browserCache\\Korvac_log.txt");
  }
}

TEST(StartUpPathsTest, IgnoreUpdateIsACaseSensitiveSubstring) {
  struct Case {
    const wchar_t* command_line;
    bool ignores;
  } cases[] = {
      {L"\"C:\\K\\Korvac.exe\" ignore-update", true},      // as the installer starts it
      {L"\"C:\\K\\Korvac.exe\" --xignore-updatey", true},  // inside a longer word
      {L"\"C:\\ignore-update\\Korvac.exe\"", true},        // inside the program path
      {L"ignore-update", true},                            // at the first character
      {L"\"C:\\K\\Korvac.exe\" IGNORE-UPDATE", false},     // capitals do not count
      {L"\"C:\\K\\Korvac.exe\" ignore update", false},
      {L"\"C:\\K\\Korvac.exe\" menu", false},
      {L"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CommandLineIgnoresUpdate(c.command_line), c.ignores) << c.command_line;
  }
}

}  // namespace
}  // namespace korvac
