/*
 * Lets the uninstaller remove the folder it was started from. When Korvac.exe lies beside it and
 * it is not already in the temporary folder, it copies itself there, passes its own folder in
 * "INSTALLPATH" and starts the copy. The copy finds no Korvac.exe beside it and goes on to run the
 * wizard. ReadInstallFolder is how the copy reads that folder back.
 */
#include "uninstaller/relocation.h"

#include <shlwapi.h>

#include "common/text.h"
#include "common/unique_handle.h"

namespace korvac {
namespace {

// The same folder written differently (case, short names) must not look
// like another one, or a copy that finds Korvac.exe beside it would start
// copies for ever.
bool SameFolder(const std::string& a, const std::string& b) {
  if (a == b) return true;
  wchar_t long_a[MAX_PATH * 2] = {}, long_b[MAX_PATH * 2] = {};
  const DWORD length_a = GetLongPathNameW(AnsiToWide(a).c_str(), long_a, MAX_PATH * 2);
  const DWORD length_b = GetLongPathNameW(AnsiToWide(b).c_str(), long_b, MAX_PATH * 2);
  // A path that cannot be expanded, for example one that does not exist, counts as a different
  // folder.
  if (length_a == 0 || length_b == 0 || length_a >= MAX_PATH * 2 || length_b >= MAX_PATH * 2) {
    return false;
  }
  return CompareStringOrdinal(long_a, static_cast<int>(length_a), long_b,
                              static_cast<int>(length_b), TRUE) == CSTR_EQUAL;
}

}  // namespace

bool RelocateToTemp(HINSTANCE instance) {
  char module[MAX_PATH] = {};
  const DWORD module_length = GetModuleFileNameA(instance, module, MAX_PATH);
  if (module_length == 0 || module_length >= MAX_PATH) return false;
  std::string folder(module, module_length);
  // The folder keeps its trailing backslash, as GetTempPathA's result does, so both sides compare
  // in the same form.
  folder.resize(folder.find_last_of('\\') + 1);

  if (!PathFileExistsA((folder + "Korvac.exe").c_str())) return false;
  char temporary[MAX_PATH] = {};
  const DWORD temporary_length = GetTempPathA(MAX_PATH, temporary);
  if (temporary_length == 0 || temporary_length >= MAX_PATH) return false;
  if (SameFolder(folder, temporary)) return false;

  char copy[MAX_PATH] = {};
  GetTempFileNameA(temporary, "~uninst", GetTickCount(), copy);
  CopyFileA(module, copy, FALSE);
  // This is set in this process before CreateProcessA is called with a null environment, so the
  // copy inherits it.
  SetEnvironmentVariableA("INSTALLPATH", folder.c_str());

  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOW;
  PROCESS_INFORMATION started{};
  if (CreateProcessA(copy, nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                     &started)) {
    // The handles are only closed here; the copy is not waited for.
    UniqueHandle process(started.hProcess);
    UniqueHandle thread(started.hThread);
  }
  return true;
}

std::string ReadInstallFolder() {
  char folder[MAX_PATH] = {};
  const DWORD length = GetEnvironmentVariableA("INSTALLPATH", folder, MAX_PATH);
  // A length of MAX_PATH or more is the size the value would need, so a value that does not fit is
  // reported as unset.
  if (length == 0 || length >= MAX_PATH) return std::string();
  return folder;
}

}  // namespace korvac
