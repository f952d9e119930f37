/*
 * Builds one run's InstallSettings from the command line and two environment variables, and writes
 * them as the log's first lines. Silent mode takes its folder from INSTALLPATH, or else from the
 * default install root with Korvac appended, and parses a caller ID from CALLPROCESSID.
 */
#include "installer/install_settings.h"

#include <cstring>

#include "installer/install_log.h"
#include "installer/install_root.h"
#include "installer/paths.h"

namespace korvac {

namespace {

// "CALLPROCESSID" is read into this many bytes; longer values are ignored.
constexpr DWORD kProcessIdBufferSize = 30;

}  // namespace

void LogInstallSettings(InstallLog& log, const InstallSettings& settings) {
  log.Write("Korvacinstall started, command line: %s", GetCommandLineA());
  if (!settings.silent) {
    log.Write("mode: interactive");
    return;
  }
  log.Write("mode: silent");
  log.Write("install folder: %s", settings.silent_install_folder.c_str());
  if (settings.calling_process_id != 0) {
    log.Write("calling process: %lu", settings.calling_process_id);
  }
}

DWORD ParseProcessId(const char* text) {
  while (*text == ' ' || *text == '\t') ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  DWORD value = 0;
  // Unsigned 32-bit arithmetic wraps past 4294967295; "  +42x" stops at the x with 42.
  for (; *text >= '0' && *text <= '9'; ++text) value = value * 10 + static_cast<DWORD>(*text - '0');
  // A minus sign negates by unsigned wrap-around, so "-1" gives 4294967295.
  return negative ? 0u - value : value;
}

InstallSettings ReadInstallSettings(const char* command_line) {
  InstallSettings settings;
  if (command_line == nullptr || std::strstr(command_line, "silence") == nullptr) return settings;
  settings.silent = true;

  // A value that does not fit leaves the buffer untouched, so the default
  // folder is used.
  char folder[MAX_PATH] = {};
  const DWORD folder_length = GetEnvironmentVariableA("INSTALLPATH", folder, MAX_PATH);
  // A value that does not fit returns the needed size, and an absent one returns 0; both leave the
  // folder empty.
  if (folder_length < MAX_PATH) settings.silent_install_folder = folder;
  if (settings.silent_install_folder.empty()) {
    std::string root;
    FindDefaultInstallRoot(root);
    EnsureTrailingBackslash(root);
    root += "Korvac";
    EnsureTrailingBackslash(root);
    settings.silent_install_folder = root;
  }

  char process_id[kProcessIdBufferSize] = {};
  const DWORD id_length = GetEnvironmentVariableA("CALLPROCESSID", process_id, sizeof(process_id));
  // The ID stays 0, and goes unlogged, when the variable is absent (0) or 30 characters or longer.
  if (id_length > 0 && id_length < sizeof(process_id)) {
    settings.calling_process_id = ParseProcessId(process_id);
  }
  return settings;
}

}  // namespace korvac
