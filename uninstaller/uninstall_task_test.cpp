// The cleanup worker on folders, links and registry entries of the test
// prefix. Run is called on the test thread with a message-only window as
// its notification window, so every progress message can be read back.
#include "uninstaller/uninstall_task.h"

#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "common/text.h"
#include "common/gdi_handles.h"
#include "common/scoped_com.h"
#include "common/unique_handle.h"
#include "tests/support/files.h"
#include "tests/support/folder_links.h"
#include "installer/paths.h"
#include "uninstaller/folder_guard.h"

namespace korvac {
namespace {

using test::MakeFolderLink;
using test::TestFolder;

// Same autostart key the worker opens; the tests plant and read the "Korvac" value here.
constexpr char kRunKeyPath[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
// Unlike the worker's constant, this path includes the Korvaria subkey, so KeyExists checks the
// entry itself and TearDown deletes exactly that entry.
constexpr char kUninstallKeyPath[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Korvaria";

// Any failed attribute query counts as absent, whatever the reason. Files, folders and links all
// count as present.
bool Exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The temporary stream is flushed and closed at the end of the statement, so the file is complete
// before the next call. An empty text creates an empty file.
void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Writes in 64 KiB blocks. For example, 100000 bytes become one 65536-byte block and then 34464
// bytes, and 8 MiB is 128 full blocks.
void WriteFileOfSize(const std::string& path, size_t size) {
  std::ofstream out(path, std::ios::binary);
  const std::string block(64 * 1024, 'k');
  for (size_t left = size; left > 0;) {
    const size_t n = left < block.size() ? left : block.size();
    out.write(block.data(), static_cast<std::streamsize>(n));
    left -= n;
  }
}

bool KeyExists(HKEY root, const char* path) {
  UniqueRegKey key;
  return RegOpenKeyExA(root, path, 0, KEY_READ, key.put()) == ERROR_SUCCESS;
}

bool ValueExists(HKEY root, const char* path, const char* name) {
  UniqueRegKey key;
  if (RegOpenKeyExA(root, path, 0, KEY_READ, key.put()) != ERROR_SUCCESS) return false;
  return RegQueryValueExA(key.get(), name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

// Creates the key and any missing parents. The size counts the terminating null. Return values are
// ignored, so a failure (such as no write access to HKEY_LOCAL_MACHINE) shows up only in later
// expectations.
void SetStringValue(HKEY root, const char* path, const char* name, const std::string& text) {
  UniqueRegKey key;
  RegCreateKeyExA(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.put(), nullptr);
  RegSetValueExA(key.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                 static_cast<DWORD>(text.size() + 1));
}

// A message-only window whose queue collects the worker's progress.
class ProgressRecorder {
 public:
  // HWND_MESSAGE makes a message-only window. Posts to it queue on the creating thread, so
  // messages posted by a Run on this thread wait there until Take reads them.
  ProgressRecorder()
      : window_(CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                                nullptr)) {}
  HWND window() const { return window_.get(); }
  // Removes only WM_UNINSTALL_PROGRESS messages of this window, in posting order, and checks
  // lParam 0 on each. The result is empty when nothing was posted.
  std::vector<int> Take() {
    std::vector<int> values;
    MSG message;
    while (PeekMessageA(&message, window_.get(), WM_UNINSTALL_PROGRESS, WM_UNINSTALL_PROGRESS,
                        PM_REMOVE)) {
      EXPECT_EQ(message.lParam, 0);
      values.push_back(static_cast<int>(message.wParam));
    }
    return values;
  }

 private:
  UniqueWindow window_;
};

class UninstallTaskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // install_ ends in a backslash while desktop_ and programs_ do not, matching how the worker
    // joins them: WithBackslash for the install folder, "\\" + name for the other two.
    install_ = root_.path() + "Korvac Test\\";
    desktop_ = root_.path() + "Desktop";
    programs_ = root_.path() + "Programs";
    CreateDirectoryA(install_.c_str(), nullptr);
    CreateDirectoryA(desktop_.c_str(), nullptr);
    CreateDirectoryA(programs_.c_str(), nullptr);
    task_.set_install_folder(install_);
    task_.set_desktop_folder(desktop_);
    task_.set_programs_folder(programs_);
    task_.set_notification_window(progress_.window());
  }
  void TearDown() override {
    // Only the uninstall entry is removed here. Run-key values are cleaned up by the test that
    // sets them.
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kUninstallKeyPath);
  }

  // The files an installation leaves, in small.
  void MakeInstallation() {
    // With Korvacuninstall.exe present, the guard treats the folder as an installation.
    // FolderGuardTest shows that this file alone is enough.
    WriteFile(install_ + "Korvac.exe", "client");
    WriteFile(install_ + "Korvacuninstall.exe", "uninstaller");
    CreateDirectoryA((install_ + "locales").c_str(), nullptr);
    WriteFile(install_ + "locales\\zh-CN.pak", "locale");
    CreateDirectoryA((install_ + "update").c_str(), nullptr);
    WriteFile(install_ + "update\\upgrade.ini", "");
    // Because Korvaria.lnk exists, every Run on this setup also sends the taskbar-unpin request
    // and sleeps 500 ms.
    CreateDirectoryA((programs_ + "\\Korvaria").c_str(), nullptr);
    WriteFile(programs_ + "\\Korvaria\\Korvaria.lnk", "link");
    WriteFile(programs_ + "\\Korvaria\\卸载Korvaria.lnk", "link");
    WriteFile(desktop_ + "\\Korvaria.lnk", "link");
    SetStringValue(HKEY_LOCAL_MACHINE, kUninstallKeyPath, "DisplayName", "Korvaria");
  }

  // The start-menu walk's DrainMessages dispatches every message of this thread. It runs before
  // the first progress post, so the recorder loses none.
  std::vector<int> RunTask() {
    EXPECT_EQ(task_.Run(), 0u);
    return progress_.Take();
  }

  // Declared first, so it is constructed first and destroyed last, after the task, the window and
  // the test folder.
  ScopedCom com_;  // the worker calls the shell (ShellExecuteEx needs COM)
  TestFolder root_{"D:\\"};
  std::string install_, desktop_, programs_;
  ProgressRecorder progress_;
  // Never started, so thread_ stays empty and the destructor does not wait.
  CUnInstallTask task_;
};

// Dot-named entries are skipped at any depth, so .config keeps its contents. The install folder
// stays because it is not empty, yet HasLeftovers finds only dot names, giving kRemoved.
TEST_F(UninstallTaskTest, RemovesTheInstallationAndKeepsDotNames) {
  MakeInstallation();
  WriteFile(install_ + ".keep", "the user's");
  CreateDirectoryA((install_ + ".config").c_str(), nullptr);
  WriteFile(install_ + ".config\\settings", "the user's");
  // This file keeps the start-menu folder in place, even though both shortcuts inside it go.
  WriteFile(programs_ + "\\Korvaria\\.pinned", "the user's");
  WriteFile(desktop_ + "\\notes.txt", "unrelated");
  SetStringValue(HKEY_CURRENT_USER, kRunKeyPath, "Korvac", "C:\\Korvac.exe");
  // A second value shows that only "Korvac" is deleted from the Run key.
  SetStringValue(HKEY_CURRENT_USER, kRunKeyPath, "KorvacTestOther", "other");

  const std::vector<int> progress = RunTask();

  EXPECT_FALSE(Exists(install_ + "Korvac.exe"));
  EXPECT_FALSE(Exists(install_ + "locales"));
  EXPECT_FALSE(Exists(install_ + "update"));
  EXPECT_TRUE(Exists(install_ + ".keep"));
  EXPECT_TRUE(Exists(install_ + ".config\\settings"));
  EXPECT_FALSE(Exists(programs_ + "\\Korvaria\\Korvaria.lnk"));
  EXPECT_FALSE(Exists(programs_ + "\\Korvaria\\卸载Korvaria.lnk"));
  EXPECT_TRUE(Exists(programs_ + "\\Korvaria\\.pinned"));
  EXPECT_FALSE(Exists(desktop_ + "\\Korvaria.lnk"));
  EXPECT_TRUE(Exists(desktop_ + "\\notes.txt"));
  EXPECT_FALSE(ValueExists(HKEY_CURRENT_USER, kRunKeyPath, "Korvac"));
  EXPECT_TRUE(ValueExists(HKEY_CURRENT_USER, kRunKeyPath, "KorvacTestOther"));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKeyPath));
  // Only the dot-named entries, kept on purpose, stayed: a clean removal.
  EXPECT_EQ(task_.folder_outcome(), FolderOutcome::kRemoved);
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), 100);

  // Removes the extra value, which TearDown does not touch.
  UniqueRegKey run;
  RegOpenKeyExA(HKEY_CURRENT_USER, kRunKeyPath, 0, KEY_ALL_ACCESS, run.put());
  RegDeleteValueA(run.get(), "KorvacTestOther");
}

// The 400 cache entries add 40000 bytes against 8388608 in the dll, about half a percent of the
// total.
TEST_F(UninstallTaskTest, ProgressFollowsBytesAndEndsWithOneHundred) {
  MakeInstallation();
  CreateDirectoryA((install_ + "browserCache").c_str(), nullptr);
  for (int i = 0; i < 400; ++i) {
    WriteFile(install_ + "browserCache\\entry" + std::to_string(i), std::string(100, 'c'));
  }
  WriteFileOfSize(install_ + "libcef.dll", 8 * 1024 * 1024);

  const std::vector<int> progress = RunTask();

  // GetFolderSize and the progress walk skip the same dot names and links and see the same files.
  // Both sums are whole numbers held exactly in doubles, so they must match exactly.
  EXPECT_EQ(task_.total_bytes(), task_.deleted_bytes());
  EXPECT_GT(task_.total_bytes(), 8.0 * 1024 * 1024);
  ASSERT_GE(progress.size(), 2u);
  EXPECT_EQ(progress.back(), 100);
  int largest_step = 0;
  // Every message except the last is at most 99. Each one is strictly larger than the one before,
  // because CountDeleted posts only when the percentage rises.
  for (size_t i = 0; i + 1 < progress.size(); ++i) {
    EXPECT_LE(progress[i], 99) << "100 before the end would show the done step too early";
    if (i > 0) {
      EXPECT_GT(progress[i], progress[i - 1]);
      largest_step = std::max(largest_step, progress[i] - progress[i - 1]);
    }
  }
  // The large file is nearly all of the bytes: deleting it moves the bar by
  // most of its length at once, where counting files would move it by 0.25%.
  const int first_step = progress.size() > 1 ? progress[0] : 0;
  // If the dll is enumerated first, its step starts from 0. For example, 8388608 × 100 / about
  // 8428640 is roughly 99.5, which is capped to 99.
  EXPECT_GE(std::max(largest_step, first_step), 90);
  EXPECT_EQ(task_.folder_outcome(), FolderOutcome::kRemoved);
  // With no dot-named entries left, RemoveDirectoryA succeeds on the now-empty folder.
  EXPECT_FALSE(Exists(install_));
}

// With total_bytes_ at 0, CountDeleted returns before posting. The only message is the final 100,
// yet the files are still deleted, since deletion does not depend on size.
TEST_F(UninstallTaskTest, EmptyFilesStillGoAndOneHundredArrives) {
  WriteFile(install_ + "Korvac.exe", "");
  WriteFile(install_ + "empty.bin", "");
  EXPECT_EQ(RunTask(), std::vector<int>{100});
  EXPECT_EQ(task_.total_bytes(), 0);
  EXPECT_FALSE(Exists(install_));
}

// The first run already drained the recorder. The second run finds the folder missing and reports
// kNothingThere, yet still posts its 100.
TEST_F(UninstallTaskTest, SecondRunFindsNothingAndStillEnds) {
  MakeInstallation();
  RunTask();
  ASSERT_FALSE(Exists(install_));
  CUnInstallTask again;
  again.set_install_folder(install_);
  again.set_desktop_folder(desktop_);
  again.set_programs_folder(programs_);
  again.set_notification_window(progress_.window());
  EXPECT_EQ(again.Run(), 0u);
  EXPECT_EQ(progress_.Take(), std::vector<int>{100});
  EXPECT_EQ(again.folder_outcome(), FolderOutcome::kNothingThere);
}

TEST_F(UninstallTaskTest, FileHeldOpenIsReportedAsLeftOver) {
  MakeInstallation();
  WriteFile(install_ + "locales\\held.pak", "held");
  // Without FILE_SHARE_DELETE the open handle makes DeleteFileA fail. That ends only the locales
  // walk; the parent goes on, and HasLeftovers then reports kIncomplete.
  UniqueFileHandle held(CreateFileA((install_ + "locales\\held.pak").c_str(), GENERIC_READ,
                                    FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(held);
  const std::vector<int> progress = RunTask();
  EXPECT_EQ(progress.back(), 100);
  EXPECT_TRUE(Exists(install_ + "locales\\held.pak"));
  EXPECT_EQ(task_.folder_outcome(), FolderOutcome::kIncomplete);
  // The handle is closed after the checks so the test folder can be removed.
  held.reset();
}

// DeleteTree sees the reparse flag and removes the link itself through RemoveLink, without walking
// into Documents.
TEST_F(UninstallTaskTest, FolderLinkGoesWhatItPointsToStays) {
  MakeInstallation();
  const std::string documents = root_.path() + "Documents";
  CreateDirectoryA(documents.c_str(), nullptr);
  WriteFile(documents + "\\thesis.doc", "years of work");
  // Skipped where no folder link can be made, since the check needs a real link.
  if (!MakeFolderLink(install_ + "linked", documents)) GTEST_SKIP() << "no folder links here";

  RunTask();

  // A missing file would read as INVALID_FILE_ATTRIBUTES, which has the directory bit set, so this
  // check also fails if the file is gone.
  EXPECT_EQ(GetFileAttributesA((documents + "\\thesis.doc").c_str()) & FILE_ATTRIBUTE_DIRECTORY,
            0u);
  EXPECT_TRUE(Exists(documents + "\\thesis.doc"));
  EXPECT_FALSE(Exists(install_ + "Korvac.exe"));
  // Windows removes the junction itself. Wine 8 cannot remove a link of the
  // host's file system through Windows calls, so there the link stays and
  // the outcome has to say that something stayed.
  if (Exists(install_ + "linked")) {
    EXPECT_EQ(task_.folder_outcome(), FolderOutcome::kIncomplete);
    // Removes the leftover link by hand, so the test folder holds no link afterward.
    EXPECT_TRUE(test::RemoveFolderLink(AnsiToWide(install_ + "linked")));
  } else {
    EXPECT_EQ(task_.folder_outcome(), FolderOutcome::kRemoved);
  }
}

// The desktop and programs folders are left empty for these tasks, so only the install-folder step
// acts on the files. The user-files case is not an installation but holds the canary, so
// HasLeftovers refuses it.
TEST_F(UninstallTaskTest, FoldersThatAreNotOurInstallationAreLeftAlone) {
  const std::string profile = ShellFolder(CSIDL_PROFILE);
  const std::string user_files = root_.path() + "Photos\\";
  CreateDirectoryA(user_files.c_str(), nullptr);
  struct Case {
    const char* what;
    std::string folder;
    bool plant_client;  // put a Korvac.exe there, so only the guard protects it
    FolderOutcome outcome;
  } cases[] = {
      {"user files, none of our programs", user_files, false, FolderOutcome::kRefused},
      {"drive root", "D:\\", true, FolderOutcome::kRefused},
      {"profile folder", profile + "\\", true, FolderOutcome::kRefused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string canary = c.folder + "korvac-canary.txt";
    WriteFile(canary, "keep me");
    if (c.plant_client) WriteFile(c.folder + "Korvac.exe", "planted");
    CUnInstallTask task;
    task.set_install_folder(c.folder);
    task.set_notification_window(progress_.window());
    task.Run();
    // Each task posts exactly one message, the final 100.
    EXPECT_EQ(progress_.Take(), std::vector<int>{100});
    EXPECT_EQ(task.folder_outcome(), c.outcome);
    if (c.outcome == FolderOutcome::kRefused) {
      EXPECT_TRUE(Exists(canary));
      // A refused folder is never measured, so total_bytes stays 0.
      EXPECT_EQ(task.total_bytes(), 0);
    }
    // Removes what was planted, so the next case and the drive root are left as they were.
    DeleteFileA(canary.c_str());
    if (c.plant_client) DeleteFileA((c.folder + "Korvac.exe").c_str());
  }
}

TEST(FolderGuardTest, KnowsOurInstallationsFromTheSystemsAndTheUsersFolders) {
  TestFolder root("D:\\");
  const std::string ours = root.path() + "Korvac\\";
  CreateDirectoryA(ours.c_str(), nullptr);
  WriteFile(ours + "Korvacuninstall.exe", "uninstaller");
  const std::string theirs = root.path() + "Music\\";
  CreateDirectoryA(theirs.c_str(), nullptr);
  WriteFile(theirs + "song.mp3", "music");
  const struct {
    std::string folder;
    FolderVerdict verdict;
  } cases[] = {
      {ours, FolderVerdict::kInstallation},
      {ours.substr(0, ours.size() - 1), FolderVerdict::kInstallation},  // no final backslash
      {ours + "..\\Korvac\\", FolderVerdict::kInstallation},
      {theirs, FolderVerdict::kNotAnInstallation},
      {"", FolderVerdict::kProtected},
      {"C:\\", FolderVerdict::kProtected},
      {"D:", FolderVerdict::kProtected},
      {"d:\\.", FolderVerdict::kProtected},
      {"\\\\server\\share\\", FolderVerdict::kProtected},
      {"\\\\?\\D:\\Korvac\\", FolderVerdict::kProtected},
      {ShellFolder(CSIDL_WINDOWS), FolderVerdict::kProtected},
      {ShellFolder(CSIDL_SYSTEM), FolderVerdict::kProtected},
      {ShellFolder(CSIDL_PROGRAM_FILES), FolderVerdict::kProtected},
      {ShellFolder(CSIDL_COMMON_APPDATA), FolderVerdict::kProtected},
      {ShellFolder(CSIDL_PROFILE), FolderVerdict::kProtected},
      {ShellFolder(CSIDL_PROFILE) + "\\..\\someone-else", FolderVerdict::kProtected},
      {ShellFolder(CSIDL_DESKTOPDIRECTORY), FolderVerdict::kProtected},
      {ShellFolder(CSIDL_PERSONAL), FolderVerdict::kProtected},
      {ShellFolder(CSIDL_APPDATA), FolderVerdict::kProtected},
      {ShellFolder(CSIDL_LOCAL_APPDATA), FolderVerdict::kProtected},
      {ShellFolder(CSIDL_PROGRAMS), FolderVerdict::kProtected},
      {ShellFolder(CSIDL_PROFILE) + "\\..", FolderVerdict::kProtected},  // holds every profile
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    EXPECT_EQ(CheckInstallFolder(c.folder), c.verdict);
  }
}

// Accepted names may hold non-ASCII text and inner dots. Rejected: separators, drive prefixes,
// stream colons, device names even with an extension, wildcards and control characters.
TEST(FolderGuardTest, PlainFileNames) {
  const struct {
    const char* name;
    bool plain;
  } cases[] = {
      {"Korvaria 商城", true},
      {"News.today", true},
      {"", false},
      {"..", false},
      {".", false},
      {"..\\outside", false},
      {"sub\\inner", false},
      {"sub/inner", false},
      {"C:\\Windows\\evil", false},
      {"C:evil", false},
      {"link:stream", false},
      {"\\\\server\\share\\x", false},
      {"CON", false},
      {"nul.txt", false},
      {"wild*", false},
      {"tab\tname", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsPlainFileName(c.name), c.plain);
  }
}

// number=9 allows WEB0 to WEB8. WEB1 is absent, and WEB7 names a missing file, so its DeleteFileA
// simply fails. WEB9 equals the count and is skipped.
TEST_F(UninstallTaskTest, WebLinksFromTheListAndNothingElse) {
  CreateDirectoryA((install_ + "web").c_str(), nullptr);
  CreateDirectoryA((desktop_ + "\\sub").c_str(), nullptr);
  WriteFile(install_ + "web\\link.config",
            "[DESKTOPICON]\r\nnumber=9\r\n"
            "[WEB0]\r\nname=Korvaria 商城\r\n"
            "[WEB2]\r\nname=News\r\n"
            "[WEB3]\r\nname=..\\outside\r\n"
            "[WEB4]\r\nname=sub\\inner\r\n"
            "[WEB5]\r\nname=" + root_.path() + "absolute\r\n"
            "[WEB6]\r\nname=notes.txt:stream\r\n"
            "[WEB7]\r\nname=missing\r\n"
            "[WEB9]\r\nname=beyond\r\n");  // index 9 is past "number"
  // outside.url sits in the desktop's parent folder, and other.url is listed in no section. Each
  // of these must survive.
  const char* const kept[] = {"\\..\\outside.url", "\\sub\\inner.url", "\\notes.txt",
                              "\\beyond.url", "\\other.url"};
  WriteFile(desktop_ + "\\Korvaria 商城.url", "link");
  WriteFile(desktop_ + "\\News.url", "link");
  for (const char* name : kept) WriteFile(desktop_ + name, "keep");
  WriteFile(root_.path() + "absolute.url", "keep");

  // Called directly rather than through Run, so nothing but the desktop links is touched.
  task_.RemoveWebLinks();

  EXPECT_FALSE(Exists(desktop_ + "\\Korvaria 商城.url"));
  EXPECT_FALSE(Exists(desktop_ + "\\News.url"));
  for (const char* name : kept) EXPECT_TRUE(Exists(desktop_ + name)) << name;
  EXPECT_TRUE(Exists(root_.path() + "absolute.url"));
}

TEST_F(UninstallTaskTest, WebLinkCountsThatListNothing) {
  CreateDirectoryA((install_ + "web").c_str(), nullptr);
  WriteFile(desktop_ + "\\News.url", "link");
  // A count of 0, a missing DESKTOPICON section (default 0) and a negative count each leave no
  // section index below number, so News.url stays.
  const char* const configs[] = {
      "[DESKTOPICON]\r\nnumber=0\r\n[WEB0]\r\nname=News\r\n",
      "[WEB0]\r\nname=News\r\n",  // no DESKTOPICON section
      "[DESKTOPICON]\r\nnumber=-4\r\n[WEB0]\r\nname=News\r\n",
  };
  for (const char* config : configs) {
    WriteFile(install_ + "web\\link.config", config);
    task_.RemoveWebLinks();
    EXPECT_TRUE(Exists(desktop_ + "\\News.url")) << config;
  }
  // A huge count is no reason to read two billion sections.
  WriteFile(install_ + "web\\link.config",
            "[DESKTOPICON]\r\nnumber=2147483647\r\n[WEB0]\r\nname=News\r\n");
  // Unsigned subtraction keeps the elapsed time right even if the tick count wraps. Only the
  // file's existing sections are read, so the huge count costs no time.
  const DWORD start = GetTickCount();
  task_.RemoveWebLinks();
  EXPECT_LT(GetTickCount() - start, 10000u);
  // WEB0's index 0 is below 2147483647, so News.url is deleted.
  EXPECT_FALSE(Exists(desktop_ + "\\News.url"));
}

}  // namespace
}  // namespace korvac
