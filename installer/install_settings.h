#pragma once

#include <windows.h>

#include <string>

namespace korvac {

class InstallLog;

// What the command line and the environment ask of one installer run. Fixed
// before any window or thread exists.
struct InstallSettings {
  bool silent = false;
  std::string silent_install_folder;
  DWORD calling_process_id = 0;
};

// "silence" anywhere in the command line (case-sensitive) selects silent
// mode; only then are "INSTALLPATH" and "CALLPROCESSID" read.
InstallSettings ReadInstallSettings(const char* command_line);

// The first lines of a run's log: the mode and what it was given.
void LogInstallSettings(InstallLog& log, const InstallSettings& settings);

// Leading blanks, an optional sign, then decimal digits up to the first
// other character; no digits give 0.
DWORD ParseProcessId(const char* text);

}  // namespace korvac
