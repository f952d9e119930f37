#include "uninstaller/uninstall_task.h"

#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "installer/install_task.h"
#include "installer/paths.h"
#include "uninstaller/folder_guard.h"

namespace korvac {
namespace {

constexpr char kRunKeyPath[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr char kUninstallKeyPath[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

bool IsDotName(const char* name) { return name[0] == '.'; }

bool IsLink(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }

bool IsFolder(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }

std::string WithBackslash(std::string folder) {
  EnsureTrailingBackslash(folder);
  return folder;
}

// A link is removed as itself: a folder link (junction or symbolic link)
// with RemoveDirectory, a file link with DeleteFile. Neither follows it.
bool RemoveLink(const std::string& path, DWORD attributes) {
  return IsFolder(attributes) ? RemoveDirectoryA(path.c_str()) != FALSE
                              : DeleteFileA(path.c_str()) != FALSE;
}

bool DeleteOneFile(const std::string& path, DWORD attributes) {
  // Our own files; a read-only flag set on one later must not keep it.
  if (attributes & FILE_ATTRIBUTE_READONLY) {
    SetFileAttributesA(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
  }
  return DeleteFileA(path.c_str()) != FALSE;
}

// Shell calls made on this thread (the taskbar request) may leave messages
// for windows of their own.
void DrainMessages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

// The sections of an INI file, or nothing when it has none.
std::vector<std::string> SectionNames(const std::string& file) {
  std::vector<char> buffer(4096);
  while (true) {
    const DWORD length = GetPrivateProfileSectionNamesA(
        buffer.data(), static_cast<DWORD>(buffer.size()), file.c_str());
    if (length + 2 < buffer.size() || buffer.size() >= (1u << 20)) {
      buffer.resize(length);
      break;
    }
    buffer.resize(buffer.size() * 4);
  }
  std::vector<std::string> names;
  for (size_t start = 0; start < buffer.size();) {
    const std::string name(buffer.data() + start);
    if (name.empty()) break;
    names.push_back(name);
    start += name.size() + 1;
  }
  return names;
}

// The index of a section named as "WEB%d" writes it, or -1.
long WebSectionIndex(const std::string& section) {
  if (section.size() < 4 || _strnicmp(section.c_str(), "WEB", 3) != 0) return -1;
  const std::string digits = section.substr(3);
  if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return -1;
  if (digits.size() > 1 && digits[0] == '0') return -1;
  return std::stol(digits);
}

bool HasDotEntries(const std::string& folder) {
  WIN32_FIND_DATAA found{};
  UniqueFindHandle find(FindFirstFileA((WithBackslash(folder) + "*").c_str(), &found));
  if (!find) return false;
  do {
    if (IsDotName(found.cFileName) && std::strcmp(found.cFileName, ".") != 0 &&
        std::strcmp(found.cFileName, "..") != 0) {
      return true;
    }
  } while (FindNextFileA(find.get(), &found));
  return false;
}

// True when something below `folder` stayed that the walk should have
// removed: anything but dot-named entries and the folders that hold only
// those.
bool HasLeftovers(const std::string& folder) {
  const std::string base = WithBackslash(folder);
  WIN32_FIND_DATAA found{};
  UniqueFindHandle find(FindFirstFileA((base + "*.*").c_str(), &found));
  if (!find) return false;
  do {
    if (IsDotName(found.cFileName)) continue;
    const DWORD attributes = found.dwFileAttributes;
    if (!IsFolder(attributes) || IsLink(attributes)) return true;
    if (HasLeftovers(base + found.cFileName) || !HasDotEntries(base + found.cFileName)) return true;
  } while (FindNextFileA(find.get(), &found));
  return false;
}

}  // namespace

CUnInstallTask::CUnInstallTask() = default;

CUnInstallTask::~CUnInstallTask() {
  if (thread_) WaitForSingleObject(thread_.get(), INFINITE);
}

void CUnInstallTask::Prepare() {
  run_event_ = CreateTaskRunEvent();
  programs_folder_ = ShellFolder(CSIDL_PROGRAMS);
  desktop_folder_ = ShellFolder(CSIDL_DESKTOP);
}

bool CUnInstallTask::Start(HWND window) {
  if (thread_) return false;
  window_ = window;
  thread_.reset(CreateThread(nullptr, 0, ThreadMain, this, 0, nullptr));
  return static_cast<bool>(thread_);
}

DWORD WINAPI CUnInstallTask::ThreadMain(void* task) {
  return static_cast<CUnInstallTask*>(task)->Run();
}

DWORD CUnInstallTask::Run() {
  UniqueRegKey run_key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kRunKeyPath, 0, KEY_READ | KEY_WRITE, run_key.put()) ==
      ERROR_SUCCESS) {
    RegDeleteValueA(run_key.get(), "Korvac");
  }
  run_key.reset();

  RemoveWebLinks();
  RemoveStartMenuFolder();
  // Without a desktop folder the name would point at the drive's root.
  if (!desktop_folder_.empty()) DeleteFileA((desktop_folder_ + "\\Korvaria.lnk").c_str());

  UniqueRegKey uninstall_key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kUninstallKeyPath, 0, KEY_READ | KEY_WRITE,
                    uninstall_key.put()) == ERROR_SUCCESS) {
    // RegDeleteKeyExA is missing before Windows XP x64.
    using DeleteKeyEx = LONG(WINAPI*)(HKEY, LPCSTR, REGSAM, DWORD);
    const auto delete_key_ex = reinterpret_cast<DeleteKeyEx>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("advapi32.dll"), "RegDeleteKeyExA")));
    if (delete_key_ex != nullptr) {
      delete_key_ex(uninstall_key.get(), "Korvaria", 0, 0);
    } else {
      RegDeleteKeyA(uninstall_key.get(), "Korvaria");
    }
  }
  uninstall_key.reset();

  RemoveInstallFolder();
  PostProgress(100);
  return 0;
}

void CUnInstallTask::RemoveInstallFolder() {
  if (install_folder_.empty()) {
    folder_outcome_ = FolderOutcome::kNothingThere;
    return;
  }
  const FolderVerdict verdict = CheckInstallFolder(install_folder_);
  if (verdict == FolderVerdict::kProtected) {
    folder_outcome_ = FolderOutcome::kRefused;
    return;
  }
  if (!FolderExists(install_folder_)) {
    folder_outcome_ = FolderOutcome::kNothingThere;
    return;
  }
  if (verdict != FolderVerdict::kInstallation) {
    // A folder that holds only what is kept on purpose (a second run after a
    // clean removal) has nothing to refuse.
    folder_outcome_ =
        HasLeftovers(install_folder_) ? FolderOutcome::kRefused : FolderOutcome::kNothingThere;
    return;
  }
  total_bytes_ = GetFolderSize(install_folder_);
  if (DeleteFolderWithProgress(install_folder_)) {
    SetFileAttributesA(install_folder_.c_str(), FILE_ATTRIBUTE_NORMAL);
    RemoveDirectoryA(install_folder_.c_str());
  }
  folder_outcome_ = HasLeftovers(install_folder_) ? FolderOutcome::kIncomplete
                                                  : FolderOutcome::kRemoved;
}

void CUnInstallTask::RemoveWebLinks() {
  // Without an install folder there is no list of ours to read.
  if (install_folder_.empty() || desktop_folder_.empty()) return;
  const std::string file = WithBackslash(install_folder_) + "web\\link.config";
  if (!PathFileExistsA(file.c_str())) return;
  const long number = static_cast<long>(GetPrivateProfileIntA("DESKTOPICON", "number", 0,
                                                              file.c_str()));
  // Only sections that exist are read, so a huge "number" costs nothing.
  for (const std::string& section : SectionNames(file)) {
    const long index = WebSectionIndex(section);
    if (index < 0 || index >= number) continue;
    char canonical[32] = {};
    std::snprintf(canonical, sizeof(canonical), "WEB%ld", index);
    char name[MAX_PATH + 1] = {};
    GetPrivateProfileStringA(canonical, "name", "", name, MAX_PATH, file.c_str());
    // A name that is not a plain file name could reach past the desktop.
    if (name[0] == '\0' || !IsPlainFileName(name)) continue;
    DeleteFileA((desktop_folder_ + "\\" + name + ".url").c_str());
  }
}

void CUnInstallTask::RemoveStartMenuFolder() {
  // Without a programs folder the name would point at the drive's root.
  if (programs_folder_.empty()) return;
  const std::string folder = programs_folder_ + "\\Korvaria";
  const std::string link = folder + "\\Korvaria.lnk";
  if (PathFileExistsA(link.c_str())) {
    SHELLEXECUTEINFOA unpin{};
    unpin.cbSize = sizeof(unpin);
    // No error box where the verb is unknown (newer Windows, Wine).
    unpin.fMask = SEE_MASK_FLAG_NO_UI;
    unpin.lpVerb = "taskbarunpin";
    unpin.lpFile = link.c_str();
    unpin.nShow = SW_SHOW;
    ShellExecuteExA(&unpin);
    Sleep(500);
  }
  if (FolderExists(folder) && DeleteFolderContents(folder)) {
    SetFileAttributesA(folder.c_str(), FILE_ATTRIBUTE_NORMAL);
    RemoveDirectoryA(folder.c_str());
  }
}

double CUnInstallTask::GetFolderSize(const std::string& folder) {
  if (!FolderExists(folder)) return 0;
  const std::string base = WithBackslash(folder);
  WIN32_FIND_DATAA found{};
  UniqueFindHandle find(FindFirstFileA((base + "*.*").c_str(), &found));
  if (!find) return 0;
  double total = 0;
  do {
    if (IsDotName(found.cFileName) || IsLink(found.dwFileAttributes)) continue;
    if (IsFolder(found.dwFileAttributes)) {
      total += GetFolderSize(base + found.cFileName);
    } else {
      total += static_cast<double>(found.nFileSizeHigh) * 4294967296.0 + found.nFileSizeLow;
    }
  } while (FindNextFileA(find.get(), &found));
  return total;
}

bool CUnInstallTask::DeleteFolderWithProgress(const std::string& folder) {
  return DeleteTree(folder, Walk::kWithProgress);
}

bool CUnInstallTask::DeleteFolderContents(const std::string& folder) {
  return DeleteTree(folder, Walk::kDrainingMessages);
}

// A file that cannot be deleted ends the walk of its folder; a sub-folder
// that cannot be emptied only keeps itself (and so its parents).
bool CUnInstallTask::DeleteTree(const std::string& folder, Walk walk) {
  if (!FolderExists(folder)) return false;
  const std::string base = WithBackslash(folder);
  WIN32_FIND_DATAA found{};
  UniqueFindHandle find(FindFirstFileA((base + "*.*").c_str(), &found));
  if (!find) return false;
  bool status = true;
  do {
    if (IsDotName(found.cFileName)) continue;
    if (walk == Walk::kDrainingMessages) DrainMessages();
    const std::string path = base + found.cFileName;
    const DWORD attributes = found.dwFileAttributes;
    if (IsLink(attributes)) {
      status = RemoveLink(path, attributes);
    } else if (IsFolder(attributes)) {
      if (DeleteTree(path, walk)) status = RemoveDirectoryA(path.c_str()) != FALSE;
    } else {
      if (walk == Walk::kWithProgress) {
        CountDeleted(static_cast<double>(found.nFileSizeHigh) * 4294967296.0 + found.nFileSizeLow);
      }
      status = DeleteOneFile(path, attributes);
    }
  } while (status && FindNextFileA(find.get(), &found));
  return status;
}

void CUnInstallTask::CountDeleted(double bytes) {
  deleted_bytes_ += bytes;
  if (total_bytes_ <= 0) return;
  // 100 is the worker's last word: the window takes it as the end, so the
  // walk reports at most 99 while it still works.
  int percent = static_cast<int>(deleted_bytes_ * 100.0 / total_bytes_);
  if (percent > 99) percent = 99;
  if (percent > posted_percent_) PostProgress(percent);
}

void CUnInstallTask::PostProgress(int percent) {
  posted_percent_ = percent;
  if (window_ != nullptr) PostMessageA(window_, WM_UNINSTALL_PROGRESS, percent, 0);
}

}  // namespace korvac
