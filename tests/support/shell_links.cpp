/*
 * Loads a shell link file through the shell's link object and reads back its target, arguments and
 * working folder, so tests can compare them.
 */
#include "tests/support/shell_links.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <wrl/client.h>

#include "common/text.h"

namespace korvac::test {

void PrintTo(const ShellLinkInfo& link, std::ostream* out) {
  *out << "{" << link.target << " | " << link.arguments << " | " << link.working_folder << "}";
}

std::optional<ShellLinkInfo> ReadShellLink(const std::string& path) {
  Microsoft::WRL::ComPtr<IShellLinkA> link;
  // Creation fails without COM initialised on this thread, giving nothing.
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                              reinterpret_cast<void**>(link.GetAddressOf())))) {
    return std::nullopt;
  }
  Microsoft::WRL::ComPtr<IPersistFile> file;
  // A missing or unreadable file makes Load fail, giving nothing.
  if (FAILED(link.As(&file)) || FAILED(file->Load(AnsiToWide(path).c_str(), STGM_READ))) {
    return std::nullopt;
  }
  char target[MAX_PATH] = {}, arguments[MAX_PATH] = {}, working[MAX_PATH] = {};
  // SLGP_RAWPATH returns the target as stored, without expanding environment variables. The
  // getters' results go unchecked; the zeroed buffers read as empty strings if one fails.
  link->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH);
  link->GetArguments(arguments, MAX_PATH);
  link->GetWorkingDirectory(working, MAX_PATH);
  return ShellLinkInfo{target, arguments, working};
}

}  // namespace korvac::test
