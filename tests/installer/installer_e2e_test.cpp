// Drives the real Korvacinstall.exe under Wine and inspects what it left
// with Windows' own APIs: files, registry, shell links, processes.
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <vector>

#include "common/scoped_com.h"
#include "common/unique_handle.h"
#include "installer/registration.h"
#include "tests/support/files.h"
#include "tests/support/folder_links.h"
#include "tests/support/processes.h"
#include "tests/support/registry.h"
#include "tests/support/shell_links.h"

namespace korvac {
namespace {

using test::Dword;
using test::EndProcessesIn;
using test::FromLinuxPath;
using test::ListFolder;
using test::PathExists;
using test::ReadWholeFile;
using test::RegValue;
using test::ShellLinkInfo;
using test::SpecialFolder;
using test::Sz;
using test::TestFolder;
using test::WriteWholeFile;

// Three minutes for one installation run.
constexpr DWORD kInstallTimeoutMs = 180000;

std::optional<RegValue> ReadValue(const char* key_path, const char* name) {
  return test::ReadRegValue(HKEY_LOCAL_MACHINE, key_path, name);
}

std::vector<std::string> ValueNames(const char* key_path) {
  return test::RegValueNames(HKEY_LOCAL_MACHINE, key_path);
}

struct PayloadFile {
  std::string name;    // in the archive and the install folder
  std::string source;  // the build output it was made from
};

// Reads the payload list, one "name<TAB>source" pair per line; lines without a tab are skipped,
// and an unreadable list gives an empty vector, which ExpectPayloadIn rejects.
std::vector<PayloadFile> ShippedPayload() {
  std::vector<PayloadFile> files;
  std::ifstream in(FromLinuxPath(KORVAC_PAYLOAD_LIST));
  for (std::string line; std::getline(in, line);) {
    const size_t tab = line.find('\t');
    if (tab != std::string::npos)
      files.push_back({line.substr(0, tab), FromLinuxPath(line.substr(tab + 1))});
  }
  return files;
}

// The local date as eight digits, year, month, day, the form compared with InstallDate.
std::string Today() {
  char date[16] = {};
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_s(&local, &now);
  std::strftime(date, sizeof(date), "%Y%m%d", &local);
  return date;
}

// Creates the folders above `path` (not `path` itself).
bool MakeDirectoriesFor(const std::string& path) {
  const size_t slash = path.find_last_of('\\');
  return slash != std::string::npos &&
         SHCreateDirectoryExA(nullptr, path.substr(0, slash).c_str(), nullptr) != ERROR_BAD_PATHNAME;
}

// Starts `program` with `arguments` and only the given installer variables
// set (null: unset), in `current_folder` when given.
UniqueHandle Start(const std::string& program, const std::string& arguments,
                   const char* install_path, const char* process_id,
                   const std::string& current_folder = std::string()) {
  // The variables are set in this process so that the child, started with the inherited
  // environment, sees them, and they are unset right after so that later starts do not inherit
  // them. A null value removes the variable.
  SetEnvironmentVariableA("INSTALLPATH", install_path);
  SetEnvironmentVariableA("CALLPROCESSID", process_id);
  // CreateProcessA may write into the command line, so a writable buffer is passed.
  std::string command_line = "\"" + program + "\" " + arguments;
  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION started{};
  const BOOL ok =
      CreateProcessA(program.c_str(), &command_line[0], nullptr, nullptr, FALSE, 0, nullptr,
                     current_folder.empty() ? nullptr : current_folder.c_str(), &startup, &started);
  SetEnvironmentVariableA("INSTALLPATH", nullptr);
  SetEnvironmentVariableA("CALLPROCESSID", nullptr);
  if (!ok) return UniqueHandle();
  // Only the process handle is kept; the thread handle closes at the end of this scope.
  const UniqueHandle thread(started.hThread);
  return UniqueHandle(started.hProcess);
}

// Runs the installer to its end; its exit code, or -1.
long Install(const std::string& program, const std::string& arguments, const char* install_path,
             const char* process_id = nullptr, const std::string& current_folder = std::string()) {
  UniqueHandle process = Start(program, arguments, install_path, process_id, current_folder);
  // -1 covers both a failed start and an installer still running after kInstallTimeoutMs.
  if (!process || WaitForSingleObject(process.get(), kInstallTimeoutMs) != WAIT_OBJECT_0) return -1;
  DWORD code = 0;
  GetExitCodeProcess(process.get(), &code);
  return static_cast<long>(code);
}

// What the probe client recorded, waiting for it to appear.
std::vector<std::string> WaitForLaunchRecord(const std::string& folder) {
  std::vector<std::string> lines;
  // Polls up to 300 times at 100 ms, about 30 s, until the file exists and has at least one line;
  // on timeout the result is empty.
  for (int i = 0; i < 300 && lines.empty(); ++i) {
    if (auto text = ReadWholeFile(folder + "launched.txt")) {
      std::istringstream in(*text);
      for (std::string line; std::getline(in, line);) lines.push_back(line);
    } else {
      Sleep(100);
    }
  }
  return lines;
}

class InstallerE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    // The installations start the real client; holding its single-instance
    // mutex makes it leave at once instead of starting a browser engine.
    client_guard_.reset(CreateMutexA(nullptr, FALSE, "KorvacCef"));
    // The start time lets TemporaryArchives count only copies made during this test.
    GetSystemTimeAsFileTime(&started_);
    // Each test installs under a fresh test folder on D:.
    install_ = root_.path() + "Korvac Test\\";  // a blank inside, as in Program Files
    programs_menu_ = SpecialFolder(CSIDL_PROGRAMS) + "\\Korvaria\\";
    desktop_link_ = SpecialFolder(CSIDL_DESKTOP) + "\\Korvaria.lnk";
    // Removing the registrations before the test as well as after keeps leftovers of an earlier
    // run from passing the checks.
    RemoveRegistrations();
  }
  void TearDown() override {
    // Processes in both install folders are ended before the folders are removed, since a running
    // client keeps its files open.
    RemoveTemporaryArchives();
    EndProcessesIn(root_.path());
    EndProcessesIn(kDefaultFolder);
    RemoveRegistrations();
    test::RemoveTree(kDefaultFolder);
    RemoveDirectoryA("D:\\Program Files");  // only when empty
  }
  // Copies of the archive made in the temporary folder since the test began.
  std::set<std::string> TemporaryArchives() const {
    std::set<std::string> made;
    WIN32_FIND_DATAA found{};
    UniqueFindHandle find(FindFirstFileA((TemporaryFolder() + "~se*.tmp").c_str(), &found));
    if (!find) return made;
    do {
      // Only files created at or after the test began count.
      if (CompareFileTime(&found.ftCreationTime, &started_) >= 0) made.insert(found.cFileName);
    } while (FindNextFileA(find.get(), &found));
    return made;
  }
  // A failed test must not leave them behind either.
  void RemoveTemporaryArchives() {
    for (const std::string& name : TemporaryArchives()) {
      DeleteFileA((TemporaryFolder() + name).c_str());
    }
  }
  // The path comes with a trailing backslash, so names are appended directly.
  static std::string TemporaryFolder() {
    char temporary[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temporary);
    return temporary;
  }
  static std::string InstallLogText() {
    return ReadWholeFile(TemporaryFolder() + "Korvacinstall.log").value_or(std::string());
  }
  void RemoveRegistrations() {
    test::RemoveTree(programs_menu_);
    DeleteFileA(desktop_link_.c_str());
    // Removes the uninstall key as a whole, so ExpectRegistrationsFor sees only the values the
    // installer wrote.
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kUninstallKeyPath);
  }

  // Every payload file byte for byte, the update marker, and nothing else.
  void ExpectPayloadIn(const std::string& folder) {
    const std::vector<PayloadFile> payload = ShippedPayload();
    // At least four files, so that an empty or unread list cannot pass.
    ASSERT_GE(payload.size(), 4u);
    std::set<std::string> expected_names = {"update"};
    for (const PayloadFile& file : payload) {
      SCOPED_TRACE(file.name);
      expected_names.insert(file.name);
      const auto source = ReadWholeFile(file.source);
      ASSERT_TRUE(source.has_value());
      // Comparing optionals means a file missing from the install folder fails too.
      EXPECT_TRUE(ReadWholeFile(folder + file.name) == source);
    }
    // The top level holds exactly the payload names plus the "update" folder, and update holds
    // only upgrade.ini.
    EXPECT_EQ(ListFolder(folder), expected_names);
    EXPECT_EQ(ListFolder(folder + "update\\"), std::set<std::string>{"upgrade.ini"});
  }

  void ExpectRegistrationsFor(const std::string& folder) {
    const std::string client = folder + "Korvac.exe";
    const std::string uninstaller = folder + "Korvacuninstall.exe";
    // Every value with its type, listed in the order the registry must return them.
    const std::vector<std::pair<std::string, RegValue>> expected = {
        {"DisplayIcon", Sz(client)},
        {"DisplayName", Sz("Korvaria")},
        {"DisplayVersion", Sz("2.0.0.0")},
        {"EstimatedSize", Dword(197632)},
        {"InstallDate", Sz(Today())},
        {"InstallLocation", Sz(folder)},
        {"NoModify", Dword(1)},
        {"NoRepair", Dword(1)},
        {"Publisher", Sz("Halvorn")},
        {"UninstallString", Sz("\"" + uninstaller + "\"")},  // quoted, no arguments
        {"UrlInfoAbout", Sz("https://kr.halvorn.cn")},
    };
    std::vector<std::string> names;
    for (const auto& [name, value] : expected) {
      SCOPED_TRACE(name);
      names.push_back(name);
      const auto stored = ReadValue(kUninstallKeyPath, name.c_str());
      ASSERT_TRUE(stored.has_value());
      EXPECT_EQ(*stored, value);
    }
    // Any extra value or a different order fails here.
    EXPECT_EQ(ValueNames(kUninstallKeyPath), names);  // these, in this order, nothing else

    // Each shortcut is checked for target, arguments and working folder: "menu" and "desktop" for
    // the client, none for the uninstaller.
    EXPECT_EQ(test::ReadShellLink(programs_menu_ + "Korvaria.lnk"), (ShellLinkInfo{client, "menu", folder}));
    EXPECT_EQ(test::ReadShellLink(programs_menu_ + "卸载Korvaria.lnk"), (ShellLinkInfo{uninstaller, "", folder}));
    EXPECT_EQ(ListFolder(programs_menu_), (std::set<std::string>{"Korvaria.lnk", "卸载Korvaria.lnk"}));
    EXPECT_EQ(test::ReadShellLink(desktop_link_), (ShellLinkInfo{client, "desktop", folder}));
  }

  // Where the installer goes when INSTALLPATH is unset.
  static constexpr char kDefaultFolder[] = "D:\\Program Files\\Korvac\\";
  const std::string installer_ = test::BinFolderA() + "Korvacinstall.exe";
  const std::string probe_installer_ = test::BinFolderA() + "Korvacinstall_probe.exe";
  ScopedCom com_;
  // The fresh test folder under D: that install_ lies in and whose processes TearDown ends.
  TestFolder root_{"D:\\"};
  UniqueHandle client_guard_;
  FILETIME started_{};
  std::string install_;
  std::string programs_menu_;
  std::string desktop_link_;
};

TEST_F(InstallerE2E, SilentInstallIntoInstallPath) {
  ASSERT_FALSE(PathExists(install_));
  const bool emulation_key_before = test::RegKeyExists(HKEY_LOCAL_MACHINE, kBrowserEmulationKeyPath);
  EXPECT_EQ(Install(installer_, "silence", install_.c_str()), 0);
  ExpectPayloadIn(install_);
  // A fresh installation leaves upgrade.ini empty.
  EXPECT_EQ(ReadWholeFile(install_ + "update\\upgrade.ini"), std::string());
  ExpectRegistrationsFor(install_);
  EXPECT_EQ(TemporaryArchives(), std::set<std::string>{});  // the copy of the archive is gone
  const std::string log = InstallLogText();
  // Each line is searched for as a substring of the installer's log in the temporary folder.
  for (const std::string& line : std::vector<std::string>{
           "mode: silent", "install folder: " + install_, "stage 1", "stage 2", "stage 3",
        "installation complete", "desktop shortcut", "client " + install_ + "Korvac.exe started"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line << " in\n" << log;
  }
  // The prefix has no FEATURE_BROWSER_EMULATION key, and none is made.
  if (!emulation_key_before) {
    UniqueRegKey key;
    EXPECT_NE(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kBrowserEmulationKeyPath, 0, KEY_READ, key.put()),
              ERROR_SUCCESS);
  }
}

// An administrator's installer must not write where a junction or symbolic
// link in the install path points, nor start the program found there.
TEST_F(InstallerE2E, LinkInTheInstallPathIsRefused) {
  // One case turns the install folder itself into a link; the other turns its update folder into
  // one.
  struct Case {
    const char* what;
    std::string link;  // made to point at the attacker's folder
  } cases[] = {
      {"install folder is a link", install_},
      {"a folder below it is a link", install_ + "update"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestFolder elsewhere;
    // The attacker's folder holds a program where the client would be.
    ASSERT_TRUE(CopyFileA((test::BinFolderA() + "probe_client.exe").c_str(),
                          (elsewhere.path() + "Korvac.exe").c_str(), FALSE));
    // The link is made without the trailing backslash, and the log's refusal names it in that
    // form.
    std::string link = c.link;
    if (link.back() == '\\') link.pop_back();
    ASSERT_TRUE(MakeDirectoriesFor(link));
    ASSERT_TRUE(test::MakeFolderLink(link, elsewhere.path()));

    // The probe installer with process id "0" still ends with exit code 0 after refusing.
    EXPECT_EQ(Install(probe_installer_, "silence", install_.c_str(), "0"), 0);
    // The link's target still holds only the copied program, so nothing was written through the
    // link.
    EXPECT_EQ(ListFolder(elsewhere.path()), std::set<std::string>{"Korvac.exe"});
    EXPECT_FALSE(PathExists(install_ + "Korvacuninstall.exe"));
    EXPECT_FALSE(ReadValue(kUninstallKeyPath, "DisplayName").has_value());
    EXPECT_FALSE(PathExists(desktop_link_));
    const std::string log = InstallLogText();
    EXPECT_NE(log.find("refused: " + link + " is a junction or symbolic link"), std::string::npos)
        << log;
    EXPECT_NE(log.find("no desktop shortcut and no client start"), std::string::npos) << log;
    EXPECT_NE(log.find("silent installation ended"), std::string::npos) << log;
    EXPECT_EQ(TemporaryArchives(), std::set<std::string>{});  // gone after a failure too
    // Removing the install folder and its link lets the next case start from scratch.
    test::RemoveTree(install_);
  }
}

TEST_F(InstallerE2E, SilentInstallIntoDefaultRoot) {
  ASSERT_FALSE(PathExists(kDefaultFolder)) << "left over from an earlier run";
  // With INSTALLPATH unset the installer goes to kDefaultFolder.
  EXPECT_EQ(Install(installer_, "silence", nullptr), 0);
  ExpectPayloadIn(kDefaultFolder);
  ExpectRegistrationsFor(kDefaultFolder);
}

// Without "silence" the window opens; closed at once, it installed nothing.
TEST_F(InstallerE2E, WithoutSilenceTheWindowOpensAndClosedInstallsNothing) {
  UniqueHandle process = Start(installer_, "", install_.c_str(), "1");
  ASSERT_TRUE(process);
  HWND window = nullptr;
  // Waits up to 60 s for the installer window by its class and title.
  for (int i = 0; i < 600 && window == nullptr; ++i) {
    window = FindWindowA("UIMainFrame", "Korvaria安装程序");
    if (window == nullptr) Sleep(100);
  }
  ASSERT_NE(window, nullptr);
  // Closing through the system menu's command, as the window's close button does.
  PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
  ASSERT_EQ(WaitForSingleObject(process.get(), 30000), WAIT_OBJECT_0);
  // Starts at 1, so a failed GetExitCodeProcess does not read as success.
  DWORD code = 1;
  GetExitCodeProcess(process.get(), &code);
  EXPECT_EQ(code, 0u);
  EXPECT_FALSE(PathExists(install_));
  EXPECT_FALSE(ReadValue(kUninstallKeyPath, "DisplayName").has_value());
  EXPECT_FALSE(PathExists(desktop_link_));
}

// Sets the Internet Explorer "Version" and makes the emulation key for one
// test, and puts both back afterwards.
class BrowserEmulationSetting {
 public:
  // Saves the "Version" value and notes whether the emulation key existed, so that the destructor
  // deletes only a key made here; then makes sure the key exists.
  BrowserEmulationSetting() {
    saved_version_ = ReadValue(kInternetExplorerKeyPath, "Version");
    UniqueRegKey probe;
    created_key_ = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kBrowserEmulationKeyPath, 0, KEY_READ,
                                 probe.put()) != ERROR_SUCCESS;
    UniqueRegKey key;
    RegCreateKeyExA(HKEY_LOCAL_MACHINE, kBrowserEmulationKeyPath, 0, nullptr, 0, KEY_ALL_ACCESS,
                    nullptr, key.put(), nullptr);
  }
  ~BrowserEmulationSetting() {
    UniqueRegKey explorer;
    RegOpenKeyExA(HKEY_LOCAL_MACHINE, kInternetExplorerKeyPath, 0, KEY_ALL_ACCESS, explorer.put());
    if (saved_version_) {
      // Writes back the saved bytes with their saved type.
      RegSetValueExA(explorer.get(), "Version", 0, saved_version_->type,
                     reinterpret_cast<const BYTE*>(saved_version_->data.data()),
                     static_cast<DWORD>(saved_version_->data.size()));
    } else {
      RegDeleteValueA(explorer.get(), "Version");
    }
    // A key that was there before keeps its other values; only the installer's value is removed.
    if (created_key_) {
      RegDeleteKeyA(HKEY_LOCAL_MACHINE, kBrowserEmulationKeyPath);
    } else {
      ClearValue();
    }
  }
  // Null removes the value.
  void SetVersion(const char* version_text) {
    UniqueRegKey explorer;
    RegCreateKeyExA(HKEY_LOCAL_MACHINE, kInternetExplorerKeyPath, 0, nullptr, 0, KEY_ALL_ACCESS,
                    nullptr, explorer.put(), nullptr);
    if (version_text == nullptr) {
      RegDeleteValueA(explorer.get(), "Version");
      return;
    }
    const std::string version = version_text;
    RegSetValueExA(explorer.get(), "Version", 0, REG_SZ,
                   reinterpret_cast<const BYTE*>(version.c_str()),
                   static_cast<DWORD>(version.size() + 1));
  }
  // Removes the installer's value so each case starts without it.
  void ClearValue() {
    UniqueRegKey key;
    RegOpenKeyExA(HKEY_LOCAL_MACHINE, kBrowserEmulationKeyPath, 0, KEY_ALL_ACCESS, key.put());
    RegDeleteValueA(key.get(), "Korvac.exe");
  }

 private:
  std::optional<RegValue> saved_version_;
  bool created_key_ = false;
};

TEST_F(InstallerE2E, BrowserEmulationWhenBothKeysExist) {
  const auto original = ReadValue(kInternetExplorerKeyPath, "Version");
  {
    BrowserEmulationSetting setting;
    struct Case {
      const char* version;
      std::optional<RegValue> value;
    } cases[] = {
        {"9.11.19041.0", Dword(9000)},
        {"11.0.9600.0", Dword(11000)},
        {"11", std::nullopt},     // no dot: no value
        {nullptr, std::nullopt},  // no "Version" at all
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.version ? c.version : "(none)");
      // Version and value are reset before each installation, so one case cannot carry over into
      // the next.
      setting.SetVersion(c.version);
      setting.ClearValue();
      EXPECT_EQ(Install(installer_, "silence", install_.c_str()), 0);
      const auto value = ReadValue(kBrowserEmulationKeyPath, "Korvac.exe");
      EXPECT_EQ(value.has_value(), c.value.has_value());
      if (value && c.value) {
        EXPECT_EQ(*value, *c.value);
      }
    }
  }
  // Put back as found.
  const auto restored = ReadValue(kInternetExplorerKeyPath, "Version");
  EXPECT_EQ(restored.has_value(), original.has_value());
  if (restored && original) {
    EXPECT_EQ(*restored, *original);
  }
}

TEST_F(InstallerE2E, SecondInstallationOverTheFirst) {
  ASSERT_EQ(Install(installer_, "silence", install_.c_str()), 0);
  EndProcessesIn(install_);  // the first run's client holds Korvac.exe open
  // The damaged client must be replaced, while upgrade.ini, mine.txt and the old InstallDate test
  // what a second run keeps or rewrites.
  WriteWholeFile(install_ + "Korvac.exe", "damaged");
  WriteWholeFile(install_ + "update\\upgrade.ini", "[update]\nchannel=7\n");
  WriteWholeFile(install_ + "mine.txt", "not in the archive");
  {
    UniqueRegKey key;
    RegOpenKeyExA(HKEY_LOCAL_MACHINE, kUninstallKeyPath, 0, KEY_WRITE, key.put());
    // Nine bytes: eight characters and the NUL.
    RegSetValueExA(key.get(), "InstallDate", 0, REG_SZ, reinterpret_cast<const BYTE*>("19990101"),
                   9);
  }

  ASSERT_EQ(Install(installer_, "silence", install_.c_str()), 0);
  const auto client = ReadWholeFile(install_ + "Korvac.exe");
  ASSERT_TRUE(client.has_value());
  for (const PayloadFile& file : ShippedPayload()) {
    if (file.name == "Korvac.exe") {
      EXPECT_TRUE(client == ReadWholeFile(file.source));
    }
  }
  EXPECT_EQ(ReadWholeFile(install_ + "mine.txt"), "not in the archive");
  EXPECT_EQ(ReadWholeFile(install_ + "update\\upgrade.ini"), "[update]\nchannel=7\n");
  ExpectRegistrationsFor(install_);  // one set of links, one key, today's date
  // A second run must not add another desktop shortcut beside the first.
  EXPECT_EQ(ListFolder(SpecialFolder(CSIDL_DESKTOP) + "\\", "Korvaria*"),
            std::set<std::string>{"Korvaria.lnk"});
}

TEST_F(InstallerE2E, StartsTheClientWithIgnoreUpdateOnly) {
  // "abc" is no process id: no wait.
  EXPECT_EQ(Install(probe_installer_, "silence", install_.c_str(), "abc", root_.path()), 0);
  // The probe client records three lines: its arguments, its current folder, and a time that
  // WaitsForTheCallingProcess compares with a FILETIME.
  const std::vector<std::string> record = WaitForLaunchRecord(install_);
  ASSERT_EQ(record.size(), 3u);
  EXPECT_EQ(record[0], "ignore-update");  // exactly, without the program path
  std::string current = root_.path();
  // The record holds the folder without its trailing backslash.
  current.pop_back();
  EXPECT_EQ(record[1], current);  // the installer's own current folder
  EXPECT_EQ(test::ReadShellLink(desktop_link_), (ShellLinkInfo{install_ + "Korvac.exe", "desktop", install_}));
}

TEST_F(InstallerE2E, WaitsForTheCallingProcess) {
  // The caller sleeps 4000 ms, so after 1500 ms it and the waiting installer must both still be
  // running, with nothing installed.
  UniqueHandle caller = Start(test::BinFolderA() + "probe_client.exe", "sleep=4000", nullptr, nullptr);
  ASSERT_TRUE(caller);
  const std::string caller_id = std::to_string(GetProcessId(caller.get()));
  UniqueHandle installer = Start(probe_installer_, "silence", install_.c_str(), caller_id.c_str());
  ASSERT_TRUE(installer);

  Sleep(1500);
  EXPECT_EQ(WaitForSingleObject(caller.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(WaitForSingleObject(installer.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_FALSE(PathExists(install_)) << "installed before the caller ended";

  ASSERT_EQ(WaitForSingleObject(installer.get(), kInstallTimeoutMs), WAIT_OBJECT_0);
  const std::vector<std::string> record = WaitForLaunchRecord(install_);
  ASSERT_EQ(record.size(), 3u);
  FILETIME created{}, exited{}, kernel{}, user{};
  ASSERT_TRUE(GetProcessTimes(caller.get(), &created, &exited, &kernel, &user));
  // The caller's exit time as a 64-bit count of 100 ns ticks, the unit the record's third line is
  // compared in.
  const unsigned long long caller_end =
      (static_cast<unsigned long long>(exited.dwHighDateTime) << 32) | exited.dwLowDateTime;
  // The client must have started no earlier than the caller's end.
  EXPECT_GE(std::stoull(record[2]), caller_end);
}

TEST_F(InstallerE2E, CallingProcessThatHasEndedIsNotWaitedFor) {
  UniqueHandle caller = Start(test::BinFolderA() + "probe_client.exe", "sleep=0", nullptr, nullptr);
  ASSERT_TRUE(caller);
  ASSERT_EQ(WaitForSingleObject(caller.get(), 30000), WAIT_OBJECT_0);
  const std::string caller_id = std::to_string(GetProcessId(caller.get()));
  // The caller has already ended; releasing its handle leaves the installer only an id of a
  // process that is gone.
  caller.reset();
  const DWORD before = GetTickCount();
  EXPECT_EQ(Install(probe_installer_, "silence", install_.c_str(), caller_id.c_str()), 0);
  // Well below the 180 s limit of Install, so an installer that waited for the ended caller would
  // show; the unsigned tick difference stays right across a wrap.
  EXPECT_LT(GetTickCount() - before, 60000u);
  EXPECT_EQ(WaitForLaunchRecord(install_).size(), 3u);
}

}  // namespace
}  // namespace korvac
