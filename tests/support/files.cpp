/*
 * Helpers tests use to reach files and folders: the program's own folder, whole-file reads and
 * writes, checks of what a path is, folder listings and tree deletion. RemoveTree leaves link
 * targets alone by handing every reparse point to RemoveFolderLink. TestFolder pairs a uniquely
 * named folder with a RemoveTree when it goes. Each ANSI overload converts with AnsiToWide and
 * calls the UTF-16 form.
 */
#include "tests/support/files.h"

#include <shlobj.h>

#include "common/text.h"
#include "common/unique_handle.h"
#include "tests/support/folder_links.h"

namespace korvac::test {
namespace {

// INVALID_FILE_ATTRIBUTES when the path cannot be found.
DWORD Attributes(const std::wstring& path) { return GetFileAttributesW(path.c_str()); }

}  // namespace

std::wstring BinFolder() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path);
  // With no backslash, find_last_of gives npos, and npos + 1 wraps to 0, so the result is empty.
  return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

std::string BinFolderA() { return WideToAnsi(BinFolder()); }

std::string SpecialFolder(int csidl) {
  char folder[MAX_PATH] = {};
  // Create is FALSE, so a missing folder is not made. On failure the zeroed buffer yields an empty
  // string.
  SHGetSpecialFolderPathA(nullptr, folder, csidl, FALSE);
  return folder;
}

std::string FromLinuxPath(std::string path) {
  // Example: /home/a becomes Z:\home\a.
  for (char& c : path) c = c == '/' ? '\\' : c;
  return "Z:" + path;
}

std::optional<std::string> ReadWholeFile(const std::wstring& path) {
  UniqueFileHandle file(CreateFileW(path.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file) return std::nullopt;
  std::string text;
  char buffer[65536];
  DWORD got = 0;
  // Reading stops at end of file, where ReadFile succeeds with 0 bytes, or at the first failure,
  // and what was read so far is returned.
  while (ReadFile(file.get(), buffer, sizeof(buffer), &got, nullptr) && got > 0) {
    text.append(buffer, got);
  }
  return text;
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
  return ReadWholeFile(AnsiToWide(path));
}

std::string ReadFileText(const std::wstring& path) {
  return ReadWholeFile(path).value_or(std::string());
}

// CREATE_ALWAYS empties an existing file, and no sharing is allowed while writing.
bool WriteWholeFile(const std::wstring& path, const std::string& bytes) {
  UniqueFileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  DWORD written = 0;
  return WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                   nullptr) &&
         written == bytes.size();
}

bool WriteWholeFile(const std::string& path, const std::string& bytes) {
  return WriteWholeFile(AnsiToWide(path), bytes);
}

bool PathExists(const std::string& path) {
  return Attributes(AnsiToWide(path)) != INVALID_FILE_ATTRIBUTES;
}

bool FileExists(const std::wstring& path) {
  const DWORD attributes = Attributes(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}
bool FileExists(const std::string& path) { return FileExists(AnsiToWide(path)); }

bool FolderExists(const std::wstring& path) {
  const DWORD attributes = Attributes(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}
bool FolderExists(const std::string& path) { return FolderExists(AnsiToWide(path)); }

std::set<std::string> ListFolder(const std::string& folder, const std::string& pattern) {
  std::set<std::string> names;
  WIN32_FIND_DATAA found{};
  UniqueFindHandle find(FindFirstFileA((folder + pattern).c_str(), &found));
  if (!find) return names;
  do {
    const std::string name = found.cFileName;
    // The set is sorted by byte value, so names that differ only in case are kept apart.
    if (name != "." && name != "..") names.insert(name);
  } while (FindNextFileA(find.get(), &found));
  return names;
}

void RemoveTree(const std::wstring& folder) {
  std::wstring base = folder;
  while (!base.empty() && base.back() == L'\\') base.pop_back();
  // Trailing backslashes are cut so the attributes are those of the folder itself and joining with
  // \* gives one separator. A path made only of backslashes is ignored.
  if (base.empty()) return;
  const DWORD attributes = Attributes(base);
  // A missing path or a plain file is left alone.
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return;
  // A link is removed itself; its target belongs to someone else.
  if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    WIN32_FIND_DATAW found{};
    UniqueFindHandle find(FindFirstFileW((base + L"\\*").c_str(), &found));
    if (find) {
      do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        const std::wstring child = base + L"\\" + name;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
          RemoveFolderLink(child);  // also one whose target is gone
        } else if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
          RemoveTree(child);
        } else {
          // Read-only is cleared first, since DeleteFileW refuses read-only files.
          SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
          DeleteFileW(child.c_str());
        }
      } while (FindNextFileW(find.get(), &found));
    }
  }
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    RemoveFolderLink(base);
    return;
  }
  // Failed deletes are not reported; whatever could not be removed stays.
  SetFileAttributesW(base.c_str(), FILE_ATTRIBUTE_NORMAL);
  RemoveDirectoryW(base.c_str());
}

void RemoveTree(const std::string& folder) { RemoveTree(AnsiToWide(folder)); }

TestFolder::TestFolder(std::string root) {
  if (root.empty()) {
    char temporary[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temporary);
    root = temporary;
  }
  // Process id, tick count and an atomically raised counter keep names apart across processes and
  // within one tick of this one, as in korvac-test-1234-5678-1\.
  static LONG counter = 0;
  path_ = root + "korvac-test-" + std::to_string(GetCurrentProcessId()) + "-" +
          std::to_string(GetTickCount()) + "-" + std::to_string(InterlockedIncrement(&counter)) +
          "\\";
  CreateDirectoryA(path_.c_str(), nullptr);
}

// Removes the folder together with whatever the test left in it.
TestFolder::~TestFolder() { RemoveTree(path_); }

}  // namespace korvac::test
