// Prints what an installation left on this machine: the files of the
// install folder, the uninstall entry with its value types, the browser
// emulation value, the shortcuts read back through the shell, and the
// processes running from the folder. Text is printed as UTF-8.
//
//   inspect_install INSTALL_FOLDER
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <tlhelp32.h>
#include <wrl/client.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "common/text.h"
#include "common/unique_handle.h"
#include "installer/registration.h"

namespace korvac {
namespace {

// Every line goes through here, so ANSI code page text from the A-suffixed APIs reaches the output
// through a wide string and then UTF-8.
void Print(const std::string& ansi) { std::printf("%s", WideToUtf8(AnsiToWide(ansi)).c_str()); }

// Recurses depth-first, and `relative` grows by each subfolder name and a backslash, so a folder's
// line comes right before its contents. `folder` must end with a separator, since the paths are
// joined by plain concatenation. UniqueFindHandle closes the search on every return.
void PrintFiles(const std::string& folder, const std::string& relative) {
  WIN32_FIND_DATAA found{};
  UniqueFindHandle find(FindFirstFileA((folder + relative + "*").c_str(), &found));
  if (!find) return;
  do {
    const std::string name = found.cFileName;
    if (name == "." || name == "..") continue;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      Print("  " + relative + name + "\\\n");
      PrintFiles(folder, relative + name + "\\");
    } else {
      // The two 32-bit halves are joined so that files over 4 GiB show their full size; for
      // example, high 1 and low 16 give 4294967312.
      const unsigned long long size =
          (static_cast<unsigned long long>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
      Print("  " + relative + name + "  (" + std::to_string(size) + " bytes)\n");
    }
  } while (FindNextFileA(find.get(), &found));
}

// Types not listed show as their number; for example, REG_MULTI_SZ prints as "type 7".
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
      return "type " + std::to_string(type);
  }
}

// Prints every value of an HKLM key, or only the one named by `only`. A missing key, or a key with
// no matching value, gets a line of its own rather than no output.
void PrintValues(const char* key_path, const char* only = nullptr) {
  UniqueRegKey key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key_path, 0, KEY_READ, key.put()) != ERROR_SUCCESS) {
    Print(std::string("  (key HKLM\\") + key_path + " does not exist)\n");
    return;
  }
  bool any = false;
  for (DWORD i = 0;; ++i) {
    char name[256] = {};
    BYTE data[1024] = {};
    // One byte of `data` is held back from RegEnumValueA, so a string that fills the rest still
    // ends at the zeroed last byte before it is printed as a C string. Any result other than
    // success ends the loop.
    DWORD name_size = sizeof(name), data_size = sizeof(data) - 1, type = 0;
    if (RegEnumValueA(key.get(), i, name, &name_size, nullptr, &type, data, &data_size) !=
        ERROR_SUCCESS) {
      break;
    }
    // The filter runs after the read, so that `i` counts every value of the key.
    if (only != nullptr && std::string(name) != only) continue;
    any = true;
    std::string text;
    // A REG_DWORD shows in decimal and in hex, e.g. 255 (0xFF). Any other type is printed as text
    // up to its first zero byte, along with the size RegEnumValueA reported.
    if (type == REG_DWORD) {
      DWORD value = 0;
      std::memcpy(&value, data, sizeof(value));
      char hex[16];
      std::snprintf(hex, sizeof(hex), "0x%lX", static_cast<unsigned long>(value));
      text = std::to_string(value) + " (" + hex + ")";
    } else {
      // For strings, data_size is the stored size, which includes the terminator.
      text = "\"" + std::string(reinterpret_cast<char*>(data)) + "\"  (" +
             std::to_string(data_size) + " bytes with the NUL)";
    }
    Print("  " + std::string(name) + "  " + TypeName(type) + "  " + text + "\n");
  }
  if (!any)
    Print(only != nullptr ? std::string("  (no value \"") + only + "\")\n" : "  (no values)\n");
}

// Reads the .lnk through the shell link COM object, so it shows the target, arguments and working
// folder as the shell sees them. COM must already be initialized, which main does first.
void PrintLink(const std::string& path) {
  Print("  " + path + "\n");
  Microsoft::WRL::ComPtr<IShellLinkA> link;
  Microsoft::WRL::ComPtr<IPersistFile> file;
  // A failure in creating the object, in getting IPersistFile or in loading the file gives the
  // same single line. The ComPtrs release whatever was obtained.
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                              reinterpret_cast<void**>(link.GetAddressOf()))) ||
      FAILED(link.As(&file)) || FAILED(file->Load(AnsiToWide(path).c_str(), STGM_READ))) {
    Print("    (missing or unreadable)\n");
    return;
  }
  char target[MAX_PATH] = {}, arguments[MAX_PATH] = {}, working[MAX_PATH] = {};
  // SLGP_RAWPATH returns the stored path with its environment variables left unexpanded.
  link->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH);
  link->GetArguments(arguments, MAX_PATH);
  link->GetWorkingDirectory(working, MAX_PATH);
  Print(std::string("    target:         ") + target + "\n");
  Print(std::string("    arguments:      \"") + arguments + "\"\n");
  Print(std::string("    working folder: ") + working + "\n");
}

// Lists the processes whose full image path starts with `folder`, ignoring case. A process that
// cannot be opened with limited query rights, or whose image name cannot be read, is skipped and
// never listed.
void PrintProcesses(const std::string& folder) {
  UniqueFileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  PROCESSENTRY32 entry{};
  entry.dwSize = sizeof(entry);
  bool any = false;
  for (BOOL ok = snapshot ? Process32First(snapshot.get(), &entry) : FALSE; ok;
       ok = Process32Next(snapshot.get(), &entry)) {
    UniqueHandle process(
        OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID));
    char image[MAX_PATH] = {};
    DWORD size = MAX_PATH;
    // UniqueHandle closes each process handle before the next iteration.
    if (!process || !QueryFullProcessImageNameA(process.get(), 0, image, &size)) continue;
    // This is a prefix compare over folder.size() characters. With "C:\\App", a process under
    // "C:\\Apps\\" also matches; a final backslash on the argument rules that out.
    if (_strnicmp(image, folder.c_str(), folder.size()) != 0) continue;
    any = true;
    Print("  " + std::string(image) + "  (process " + std::to_string(entry.th32ProcessID) + ")\n");
  }
  if (!any) Print("  (none)\n");
}

// The buffer starts zeroed, so a failed shell call returns an empty string and the caller's path
// then starts with a backslash.
std::string SpecialFolder(int csidl) {
  char folder[MAX_PATH] = {};
  SHGetSpecialFolderPathA(nullptr, folder, csidl, FALSE);
  return folder;
}

}  // namespace
}  // namespace korvac

int main(int argc, char** argv) {
  using namespace korvac;
  if (argc < 2) {
    std::fprintf(stderr, "usage: inspect_install INSTALL_FOLDER\n");
    return 2;
  }
  // Must come before PrintLink creates shell link objects; the CoUninitialize at the end pairs
  // with it.
  CoInitialize(nullptr);
  const std::string folder = argv[1];
  Print("Install folder " + folder + "\n");
  PrintFiles(folder, "");
  Print(std::string("\nUninstall entry HKLM\\") + kUninstallKeyPath + "\n");
  PrintValues(kUninstallKeyPath);
  Print(std::string("\nInternet Explorer version (HKLM\\") + kInternetExplorerKeyPath + ")\n");
  // Only the one named value is printed from each of these two keys.
  PrintValues(kInternetExplorerKeyPath, "Version");
  Print(std::string("Browser emulation (HKLM\\") + kBrowserEmulationKeyPath + ")\n");
  PrintValues(kBrowserEmulationKeyPath, "Korvac.exe");
  Print("\nShortcuts\n");
  PrintLink(SpecialFolder(CSIDL_PROGRAMS) + "\\Korvaria\\Korvaria.lnk");
  PrintLink(SpecialFolder(CSIDL_PROGRAMS) + "\\Korvaria\\卸载Korvaria.lnk");
  PrintLink(SpecialFolder(CSIDL_DESKTOP) + "\\Korvaria.lnk");
  Print("\nRunning from the install folder\n");
  PrintProcesses(folder);
  CoUninitialize();
  return 0;
}
