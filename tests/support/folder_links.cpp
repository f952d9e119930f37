#include "tests/support/folder_links.h"

#include <windows.h>
#include <winioctl.h>

#include <cstring>
#include <vector>

#include "common/text.h"
#include "common/unique_handle.h"
#include "tests/support/host_processes.h"

namespace korvac::test {
namespace {

constexpr DWORD kLinkToolTimeoutMs = 30000;
constexpr DWORD kLinkPollMs = 50;

bool IsFolderReparsePoint(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
         (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// The mount-point layout of REPARSE_DATA_BUFFER, which MinGW's headers lack.
struct MountPointHeader {
  DWORD tag;
  WORD data_length;
  WORD reserved;
  WORD substitute_offset;
  WORD substitute_length;
  WORD print_offset;
  WORD print_length;
};

bool MakeJunction(const std::wstring& link, const std::wstring& target) {
  if (!CreateDirectoryW(link.c_str(), nullptr)) return false;
  UniqueFileHandle folder(CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                      nullptr));
  bool made = false;
  if (folder) {
    const std::wstring substitute = L"\\??\\" + target;
    const WORD substitute_bytes = static_cast<WORD>(substitute.size() * sizeof(wchar_t));
    // Both names end with a NUL; the print name is empty.
    std::vector<char> buffer(sizeof(MountPointHeader) + substitute_bytes + 2 * sizeof(wchar_t));
    MountPointHeader header{};
    header.tag = IO_REPARSE_TAG_MOUNT_POINT;
    header.data_length = static_cast<WORD>(buffer.size() - 8);
    header.substitute_length = substitute_bytes;
    header.print_offset = static_cast<WORD>(substitute_bytes + sizeof(wchar_t));
    std::memcpy(buffer.data(), &header, sizeof(header));
    std::memcpy(buffer.data() + sizeof(header), substitute.data(), substitute_bytes);
    DWORD returned = 0;
    made = DeviceIoControl(folder.get(), FSCTL_SET_REPARSE_POINT, buffer.data(),
                           static_cast<DWORD>(buffer.size()), nullptr, 0, &returned, nullptr);
  }
  folder.reset();
  if (!made) RemoveDirectoryW(link.c_str());
  return made;
}

// Runs a program of the host (under Wine) and waits until `done` holds:
// the process Wine hands back may end before the host program has run, and
// its exit code says nothing either.
template <typename Done>
bool RunHostTool(const wchar_t* program, std::wstring command, Done done) {
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(program, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &started)) {
    return false;
  }
  UniqueHandle process(started.hProcess);
  UniqueHandle thread(started.hThread);
  WaitForSingleObject(process.get(), kLinkToolTimeoutMs);
  for (DWORD waited = 0; waited < kLinkToolTimeoutMs; waited += kLinkPollMs) {
    if (done()) return true;
    Sleep(kLinkPollMs);
  }
  return false;
}

std::wstring Quoted(const std::string& unix_path) { return L"\"" + Utf8ToWide(unix_path) + L"\""; }

// Under Wine: ln -s of the host.
bool MakeHostSymbolicLink(const std::wstring& link, const std::wstring& target) {
  const std::string unix_link = UnixPath(link);
  const std::string unix_target = UnixPath(target);
  if (unix_link.empty() || unix_target.empty()) return false;
  return RunHostTool(L"Z:\\bin\\ln", L"ln -s " + Quoted(unix_target) + L" " + Quoted(unix_link),
                     [&] { return IsFolderReparsePoint(link); });
}

}  // namespace

bool RemoveFolderLink(const std::wstring& link) {
  // Listed rather than asked for its attributes: a link whose target has
  // gone has none, yet is still there.
  auto gone = [&] {
    WIN32_FIND_DATAW found{};
    return !UniqueFindHandle(FindFirstFileW(link.c_str(), &found));
  };
  if (gone()) return true;
  const std::string unix_link = UnixPath(link);
  // Wine's RemoveDirectory follows a host link and removes its (empty)
  // target instead: there the host's rm, which without -r removes a
  // symbolic link and refuses a real folder.
  if (unix_link.empty()) return RemoveDirectoryW(link.c_str()) != FALSE;
  return RunHostTool(L"Z:\\bin\\rm", L"rm -f " + Quoted(unix_link), gone);
}

bool MakeFolderLink(const std::string& link, const std::string& target) {
  std::wstring wide_link = AnsiToWide(link);
  std::wstring wide_target = AnsiToWide(target);
  while (!wide_link.empty() && wide_link.back() == L'\\') wide_link.pop_back();
  while (!wide_target.empty() && wide_target.back() == L'\\') wide_target.pop_back();
  if (MakeJunction(wide_link, wide_target) && IsFolderReparsePoint(wide_link)) return true;
  return MakeHostSymbolicLink(wide_link, wide_target) && IsFolderReparsePoint(wide_link);
}

}  // namespace korvac::test
