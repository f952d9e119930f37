// Prints what an installation left on this machine: the files of the
// install folder, the uninstall entry with its value types, the browser
// emulation value, the shortcuts read back through the shell, and the
// processes running from the folder. Text is printed as UTF-8.
//
//   inspect_install INSTALL_FOLDER
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "common/text.h"
#include "common/scoped_com.h"
#include "common/unique_handle.h"
#include "installer/registration.h"
#include "tests/support/files.h"
#include "tests/support/processes.h"
#include "tests/support/registry.h"
#include "tests/support/shell_links.h"

namespace korvac {
namespace {

// Text from the ANSI APIs and registry is converted from the ANSI code page to UTF-16 and then to
// UTF-8, so that names with non-ASCII characters print correctly.
void Print(const std::string& ansi) { std::printf("%s", WideToUtf8(AnsiToWide(ansi)).c_str()); }

void PrintFiles(const std::string& folder, const std::string& relative) {
  WIN32_FIND_DATAA found{};
  UniqueFindHandle find(FindFirstFileA((folder + relative + "*").c_str(), &found));
  if (!find) return;
  do {
    const std::string name = found.cFileName;
    // Skipping "." and ".." keeps the recursion from looping on the same folder or its parent.
    if (name == "." || name == "..") continue;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      Print("  " + relative + name + "\\\n");
      PrintFiles(folder, relative + name + "\\");
    } else {
      // The size comes from the high and low 32-bit halves.
      const unsigned long long size =
          (static_cast<unsigned long long>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
      Print("  " + relative + name + "  (" + std::to_string(size) + " bytes)\n");
    }
  } while (FindNextFileA(find.get(), &found));
}

std::string TypeName(DWORD type) {
  switch (type) {
    case REG_SZ:
      return "REG_SZ";
    case REG_EXPAND_SZ:
      return "REG_EXPAND_SZ";
    case REG_DWORD:
      return "REG_DWORD";
    case REG_BINARY:
      return "REG_BINARY";
    default:
      // Types not named here are printed by number.
      return "type " + std::to_string(type);
  }
}

// With only, prints just that value. A missing key, a key with no values and a key without the
// named value each print their own note.
void PrintValues(const char* key_path, const char* only = nullptr) {
  if (!test::RegKeyExists(HKEY_LOCAL_MACHINE, key_path)) {
    Print(std::string("  (key HKLM\\") + key_path + " does not exist)\n");
    return;
  }
  bool any = false;
  for (const auto& [name, value] : test::ReadRegValues(HKEY_LOCAL_MACHINE, key_path)) {
    if (only != nullptr && name != only) continue;
    any = true;
    std::string text;
    // A DWORD is shown only when it is exactly four bytes long, in decimal and hex, e.g. 11000
    // (0x2AF8).
    if (value.type == REG_DWORD && value.data.size() == sizeof(DWORD)) {
      DWORD number = 0;
      std::memcpy(&number, value.data.data(), sizeof(number));
      char hex[16];
      std::snprintf(hex, sizeof(hex), "0x%lX", static_cast<unsigned long>(number));
      text = std::to_string(number) + " (" + hex + ")";
    } else {
      // Anything else is shown as text up to its first NUL; the byte count includes the
      // terminator.
      text = "\"" + std::string(value.data.c_str()) + "\"  (" + std::to_string(value.data.size()) +
             " bytes with the NUL)";
    }
    Print("  " + name + "  " + TypeName(value.type) + "  " + text + "\n");
  }
  if (!any)
    Print(only != nullptr ? std::string("  (no value \"") + only + "\")\n" : "  (no values)\n");
}

void PrintLink(const std::string& path) {
  Print("  " + path + "\n");
  const auto link = test::ReadShellLink(path);
  if (!link) {
    Print("    (missing or unreadable)\n");
    return;
  }
  Print("    target:         " + link->target + "\n");
  Print("    arguments:      \"" + link->arguments + "\"\n");
  Print("    working folder: " + link->working_folder + "\n");
}

void PrintProcesses(const std::string& folder) {
  bool any = false;
  for (DWORD id : test::ProcessesIn(AnsiToWide(folder))) {
    any = true;
    Print("  " + WideToAnsi(test::ProcessImage(id)) + "  (process " + std::to_string(id) + ")\n");
  }
  if (!any) Print("  (none)\n");
}

}  // namespace
}  // namespace korvac

int main(int argc, char** argv) {
  using namespace korvac;
  using test::SpecialFolder;
  if (argc < 2) {
    std::fprintf(stderr, "usage: inspect_install INSTALL_FOLDER\n");
    return 2;
  }
  // Reading the shortcuts back goes through COM, which stays initialised for the whole run.
  const ScopedCom com;
  const std::string folder = argv[1];
  Print("Install folder " + folder + "\n");
  PrintFiles(folder, "");
  Print(std::string("\nUninstall entry HKLM\\") + kUninstallKeyPath + "\n");
  PrintValues(kUninstallKeyPath);
  Print(std::string("\nInternet Explorer version (HKLM\\") + kInternetExplorerKeyPath + ")\n");
  PrintValues(kInternetExplorerKeyPath, "Version");
  Print(std::string("Browser emulation (HKLM\\") + kBrowserEmulationKeyPath + ")\n");
  PrintValues(kBrowserEmulationKeyPath, "Korvac.exe");
  Print("\nShortcuts\n");
  PrintLink(SpecialFolder(CSIDL_PROGRAMS) + "\\Korvaria\\Korvaria.lnk");
  PrintLink(SpecialFolder(CSIDL_PROGRAMS) + "\\Korvaria\\卸载Korvaria.lnk");
  PrintLink(SpecialFolder(CSIDL_DESKTOP) + "\\Korvaria.lnk");
  Print("\nRunning from the install folder\n");
  PrintProcesses(folder);
  return 0;
}
