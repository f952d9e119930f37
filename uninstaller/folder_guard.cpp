/*
 * Decides whether the folder named by the uninstaller's "INSTALLPATH" may be deleted, and checks
 * entry names before they are joined to a path. Paths are first normalised to full UTF-16 form
 * without a trailing separator. They are then compared, ignoring case, against protected folders
 * built from known folders, environment variables and the temporary path. CheckInstallFolder runs
 * that test twice: once on the folder as given, and once on where it really lies after links are
 * followed. Only then does it look for the client's programs in the folder.
 */
#include "uninstaller/folder_guard.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <vector>

#include "common/text.h"
#include "common/unique_handle.h"
#include "installer/paths.h"

namespace korvac {
namespace {

// A full path in UTF-16 without its final backslash; comparisons ignore case
// as the file system does.
std::wstring Normalise(const std::wstring& path) {
  if (path.empty()) return std::wstring();
  wchar_t full[MAX_PATH * 2] = {};
  const DWORD length = GetFullPathNameW(path.c_str(), MAX_PATH * 2, full, nullptr);
  // When the buffer is too small, GetFullPathNameW returns the size it needs, not a length. A
  // result at or above the buffer size therefore means the path did not fit, and it is dropped.
  if (length == 0 || length >= MAX_PATH * 2) return std::wstring();
  std::wstring result(full, length);
  while (result.size() > 1 && (result.back() == L'\\' || result.back() == L'/')) result.pop_back();
  return result;
}

bool SamePath(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// True when `inner` is `outer` or lies anywhere below it.
bool Contains(const std::wstring& outer, const std::wstring& inner) {
  // An empty `inner`, as an unresolved protected folder leaves, is shorter than any non-empty
  // `outer`, so it never matches.
  if (outer.empty() || inner.size() < outer.size()) return false;
  if (!SamePath(inner.substr(0, outer.size()), outer)) return false;
  // The character after the prefix must be a separator, so "D:\Games" holds "D:\Games\Save" but
  // not "D:\GamesData". An `outer` that ends in a backslash already supplies that separator.
  return inner.size() == outer.size() || inner[outer.size()] == L'\\' || outer.back() == L'\\';
}

// "C:", "\\server\share" and every device or long-path form: nothing an
// uninstaller empties.
bool IsRootOrDevicePath(const std::wstring& path) {
  // Two or three characters with a colon second means "C:" or "C:\".
  if (path.size() <= 3 && path.size() >= 2 && path[1] == L':') return true;
  if (path.rfind(L"\\\\", 0) == 0) {
    if (path.rfind(L"\\\\?\\", 0) == 0 || path.rfind(L"\\\\.\\", 0) == 0) return true;
    size_t separators = 0;
    for (size_t i = 2; i < path.size(); ++i) separators += path[i] == L'\\';
    // After the leading "\\", "srv\share" has one backslash and counts as a root. Only with a
    // second one, as in "srv\share\x", is the path a folder below the share.
    return separators < 2;
  }
  // A path with no backslash at all is not a folder below any root, so it is refused like one.
  return path.find(L'\\') == std::wstring::npos;
}

std::wstring ParentOf(const std::wstring& path) {
  const size_t slash = path.find_last_of(L'\\');
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

// Where a folder really is when it or one of its parents is a link.
std::wstring FinalPath(const std::wstring& folder) {
  // Access 0 with backup semantics opens a directory handle only to ask for its path. A folder
  // that does not exist or cannot be opened yields an empty result.
  UniqueFileHandle handle(CreateFileW(folder.c_str(), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!handle) return std::wstring();
  wchar_t final_path[MAX_PATH * 2] = {};
  const DWORD length =
      GetFinalPathNameByHandleW(handle.get(), final_path, MAX_PATH * 2, FILE_NAME_NORMALIZED);
  if (length == 0 || length >= MAX_PATH * 2) return std::wstring();
  std::wstring result(final_path, length);
  // The "\\?\UNC\" prefix is eight characters, so "\\?\UNC\srv\share\x" becomes "\\srv\share\x". A
  // local "\\?\D:\Games" loses four characters and becomes "D:\Games", which compares with the
  // other normalised paths.
  if (result.rfind(L"\\\\?\\UNC\\", 0) == 0) {
    result = L"\\\\" + result.substr(8);
  } else if (result.rfind(L"\\\\?\\", 0) == 0) {
    result = result.substr(4);
  }
  return Normalise(result);
}

std::wstring KnownFolder(REFKNOWNFOLDERID id) {
  PWSTR path = nullptr;
  const HRESULT found = SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path);
  const korvac::UniqueCoTaskMem owned(path);  // freed also when the call failed
  return SUCCEEDED(found) ? Normalise(path) : std::wstring();
}

std::wstring Environment(const wchar_t* name) {
  wchar_t value[MAX_PATH] = {};
  const DWORD length = GetEnvironmentVariableW(name, value, MAX_PATH);
  // A value that does not fit reports its needed size, which is at least MAX_PATH, and is dropped
  // like an unset one.
  return length == 0 || length >= MAX_PATH ? std::wstring() : Normalise(value);
}

// The folders whose loss would hurt the system or the user. An environment
// variable can only add to this list, never take from it.
std::vector<std::wstring> ProtectedFolders() {
  static const KNOWNFOLDERID* const kKnown[] = {
      &FOLDERID_Windows,        &FOLDERID_System,          &FOLDERID_SystemX86,
      &FOLDERID_ProgramFiles,   &FOLDERID_ProgramFilesX86, &FOLDERID_ProgramFilesCommon,
      &FOLDERID_ProgramFilesCommonX86,                     &FOLDERID_ProgramData,
      &FOLDERID_UserProfiles,   &FOLDERID_Profile,         &FOLDERID_Public,
      &FOLDERID_Desktop,        &FOLDERID_PublicDesktop,   &FOLDERID_Documents,
      &FOLDERID_PublicDocuments, &FOLDERID_Downloads,      &FOLDERID_Pictures,
      &FOLDERID_Music,          &FOLDERID_Videos,          &FOLDERID_Favorites,
      &FOLDERID_RoamingAppData, &FOLDERID_LocalAppData,    &FOLDERID_LocalAppDataLow,
      &FOLDERID_StartMenu,      &FOLDERID_Programs,        &FOLDERID_CommonStartMenu,
      &FOLDERID_CommonPrograms, &FOLDERID_Startup,         &FOLDERID_Templates,
      &FOLDERID_SavedGames,     &FOLDERID_Links,           &FOLDERID_InternetCache,
  };
  std::vector<std::wstring> folders;
  for (const KNOWNFOLDERID* id : kKnown) folders.push_back(KnownFolder(*id));
  static const wchar_t* const kVariables[] = {L"SystemRoot", L"ProgramFiles",
                                              L"ProgramFiles(x86)", L"ProgramW6432",
                                              L"ProgramData", L"USERPROFILE", L"PUBLIC",
                                              L"APPDATA", L"LOCALAPPDATA", L"TEMP", L"TMP"};
  for (const wchar_t* name : kVariables) folders.push_back(Environment(name));
  wchar_t temporary[MAX_PATH + 1] = {};
  // Normalise strips the trailing backslash this call returns, so the entry compares like the
  // others.
  if (GetTempPathW(MAX_PATH + 1, temporary) != 0) folders.push_back(Normalise(temporary));
  return folders;
}

bool IsProtected(const std::wstring& folder, const std::vector<std::wstring>& protected_folders) {
  // An empty result means the path could not be normalised, and such a path is refused rather than
  // allowed.
  if (folder.empty() || IsRootOrDevicePath(folder)) return true;
  const std::wstring profiles = KnownFolder(FOLDERID_UserProfiles);
  // Any user's profile, not only the current one's.
  if (!profiles.empty() && SamePath(ParentOf(folder), profiles)) return true;
  for (const std::wstring& kept : protected_folders) {
    if (Contains(folder, kept)) return true;  // the folder is it or holds it
  }
  return false;
}

bool IsFile(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  // Only an existing non-directory counts, so a folder named Korvac.exe does not mark an
  // installation.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool IsDbcsSeparatorFree(const std::string& name) {
  for (size_t i = 0; i < name.size(); ++i) {
    const BYTE c = static_cast<BYTE>(name[i]);
    // A lead byte in the last position has no trail byte, so it falls through and is checked as a
    // character itself.
    if (IsDBCSLeadByte(c) && i + 1 < name.size()) {
      ++i;  // a trail byte may be 0x5C without being a backslash
      continue;
    }
    if (c == '\\' || c == '/') return false;
  }
  return true;
}

}  // namespace

FolderVerdict CheckInstallFolder(const std::string& folder) {
  const std::wstring given = Normalise(AnsiToWide(folder));
  const std::vector<std::wstring> protected_folders = ProtectedFolders();
  if (IsProtected(given, protected_folders)) return FolderVerdict::kProtected;
  // Following links catches a folder such as a junction "D:\K" that points into "C:\Windows" and
  // so passed the check on the given path. A folder that cannot be resolved skips this second
  // test.
  const std::wstring real = FinalPath(given);
  if (!real.empty() && IsProtected(real, protected_folders)) return FolderVerdict::kProtected;

  // The programs are looked for in the path as given, in the ANSI code page. A backslash is added
  // first, so "D:\Games" yields "D:\Games\Korvac.exe".
  std::string base = folder;
  EnsureTrailingBackslash(base);
  if (IsFile(base + "Korvac.exe") || IsFile(base + "Korvacuninstall.exe")) {
    return FolderVerdict::kInstallation;
  }
  return FolderVerdict::kNotAnInstallation;
}

bool IsPlainFileName(const std::string& name) {
  // Both tests must pass: first the code-page-aware separator scan, then IsSafeEntryName's checks
  // on the same name.
  return IsDbcsSeparatorFree(name) && IsSafeEntryName(name);
}

}  // namespace korvac
