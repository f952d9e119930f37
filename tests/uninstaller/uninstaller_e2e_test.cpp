// The uninstaller's start-up and worker with the real programs under Wine:
// a silent installation by Korvacinstall.exe, then the removal started from
// the install folder as the uninstall entry starts it: Korvacuninstall.exe
// driven by mouse and keyboard input, and uninstall_driver.exe, the same
// relocation and worker without the window, which records what it saw
// (the install folder it was given, every progress value, the outcome).
#include <windows.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/scoped_com.h"
#include "common/unique_handle.h"
#include "tests/support/files.h"
#include "tests/support/x_input.h"
#include "uninstaller/uninstall_task.h"

namespace korvac {
namespace {

constexpr char kRunKeyPath[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr char kUninstallKeyPath[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Korvaria";
constexpr char kBrowserEmulationKeyPath[] =
    "SOFTWARE\\Microsoft\\Internet Explorer\\MAIN\\FeatureControl\\FEATURE_BROWSER_EMULATION";

std::string BinFolder() { return test::BinFolderA(); }

std::string TemporaryFolder() {
  char folder[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, folder);
  return folder;
}

using test::ListFolder;
using test::PathExists;
using test::RemoveTree;
using test::SpecialFolder;
using test::TestFolder;

bool Exists(const std::string& path) { return PathExists(path); }

std::string ReadFile(const std::string& path) {
  return test::ReadWholeFile(path).value_or(std::string());
}

void WriteFile(const std::string& path, const std::string& text) {
  test::WriteWholeFile(path, text);
}

std::set<std::string> List(const std::string& folder, const std::string& pattern = "*") {
  return ListFolder(folder, pattern);
}

bool ValueExists(HKEY root, const char* path, const char* name) {
  UniqueRegKey key;
  if (RegOpenKeyExA(root, path, 0, KEY_READ, key.put()) != ERROR_SUCCESS) return false;
  return RegQueryValueExA(key.get(), name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

bool KeyExists(HKEY root, const char* path) {
  UniqueRegKey key;
  return RegOpenKeyExA(root, path, 0, KEY_READ, key.put()) == ERROR_SUCCESS;
}

void SetValue(HKEY root, const char* path, const char* name, DWORD type, const void* data,
              DWORD size) {
  UniqueRegKey key;
  RegCreateKeyExA(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.put(), nullptr);
  RegSetValueExA(key.get(), name, 0, type, static_cast<const BYTE*>(data), size);
}

void DeleteValue(HKEY root, const char* path, const char* name) {
  UniqueRegKey key;
  if (RegOpenKeyExA(root, path, 0, KEY_ALL_ACCESS, key.put()) == ERROR_SUCCESS) {
    RegDeleteValueA(key.get(), name);
  }
}

// Ends every process whose program lies in `folder`.
void EndProcessesIn(const std::string& folder) {
  UniqueFileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return;
  PROCESSENTRY32 entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL ok = Process32First(snapshot.get(), &entry); ok;
       ok = Process32Next(snapshot.get(), &entry)) {
    UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE |
                                         SYNCHRONIZE, FALSE, entry.th32ProcessID));
    if (!process) continue;
    char image[MAX_PATH] = {};
    DWORD size = MAX_PATH;
    if (!QueryFullProcessImageNameA(process.get(), 0, image, &size)) continue;
    if (_strnicmp(image, folder.c_str(), folder.size()) == 0) {
      TerminateProcess(process.get(), 0);
      WaitForSingleObject(process.get(), 5000);
    }
  }
}

// Starts `program` with "INSTALLPATH" set as given (null: unset) and the
// record file named.
UniqueHandle Start(const std::string& program, const char* install_path,
                   const std::string& record = std::string(),
                   const std::string& arguments = std::string()) {
  SetEnvironmentVariableA("INSTALLPATH", install_path);
  SetEnvironmentVariableA("KORVAC_UNINSTALL_RECORD", record.empty() ? nullptr : record.c_str());
  std::string command_line = "\"" + program + "\" " + arguments;
  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION started{};
  const BOOL ok = CreateProcessA(program.c_str(), &command_line[0], nullptr, nullptr, FALSE, 0,
                                 nullptr, nullptr, &startup, &started);
  SetEnvironmentVariableA("INSTALLPATH", nullptr);
  SetEnvironmentVariableA("KORVAC_UNINSTALL_RECORD", nullptr);
  if (!ok) return UniqueHandle();
  const UniqueHandle thread(started.hThread);
  return UniqueHandle(started.hProcess);
}

bool RunToEnd(const std::string& program, const char* install_path, DWORD timeout_ms = 180000) {
  UniqueHandle process = Start(program, install_path);
  return process && WaitForSingleObject(process.get(), timeout_ms) == WAIT_OBJECT_0;
}

struct Record {
  std::string module, install_path;
  std::vector<int> progress;
  int outcome = -1;
};

// What the driver (or its relocated copy) recorded, waiting for it.
Record WaitForRecord(const std::string& path, DWORD timeout_ms = 120000) {
  Record record;
  for (DWORD waited = 0; !Exists(path) && waited < timeout_ms; waited += 100) Sleep(100);
  std::istringstream in(ReadFile(path));
  for (std::string line; std::getline(in, line);) {
    const size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = line.substr(0, equals), value = line.substr(equals + 1);
    if (key == "module") record.module = value;
    if (key == "installpath") record.install_path = value;
    if (key == "outcome") record.outcome = std::stoi(value);
    if (key == "progress") {
      std::istringstream values(value);
      for (std::string v; std::getline(values, v, ',');) record.progress.push_back(std::stoi(v));
    }
  }
  return record;
}

std::string FileName(const std::string& path) { return path.substr(path.find_last_of('\\') + 1); }

// The wizard's window, once it shows, with its process and program.
struct Wizard {
  HWND window = nullptr;
  UniqueHandle process;
  std::string program;
};

Wizard WaitForWizard(DWORD timeout_ms = 60000) {
  Wizard wizard;
  for (DWORD waited = 0; waited < timeout_ms; waited += 100) {
    wizard.window = FindWindowA("UIMainFrame", "Korvaria卸载程序");
    if (wizard.window != nullptr && IsWindowVisible(wizard.window)) break;
    wizard.window = nullptr;
    Sleep(100);
  }
  if (wizard.window == nullptr) return wizard;
  Sleep(500);  // its first paint
  DWORD process_id = 0;
  GetWindowThreadProcessId(wizard.window, &process_id);
  wizard.process.reset(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE,
                                   process_id));
  EXPECT_TRUE(wizard.process) << "the wizard's process " << process_id
                              << " could not be opened: error " << GetLastError();
  char image[MAX_PATH] = {};
  DWORD size = MAX_PATH;
  if (wizard.process && QueryFullProcessImageNameA(wizard.process.get(), 0, image, &size)) {
    wizard.program = image;
  }
  return wizard;
}

// The user's mouse and keyboard (the host's xdotool on the display Wine
// draws on), with time for the wizard to answer each.
void ClickAt(HWND window, int x, int y) {
  ASSERT_TRUE(test::ClickAt(window, x, y));
  Sleep(350);
}

void TypeText(const std::string& text) {
  ASSERT_TRUE(test::TypeText(text));
  Sleep(350);
}

// Where the skin puts the controls, in the window's client area (the skin's
// panel lies 4 pixels to the right).
struct Spot {
  int x, y;
};
constexpr Spot kAsk{304, 185}, kNext1{211, 376}, kNext{340, 376}, kClose1{469, 376};
constexpr Spot kCol1{313, 139}, kCol3{313, 191}, kReason{415, 279}, kUninstall{340, 376};
constexpr Spot kFinish{469, 376};

void Click(const Wizard& wizard, Spot spot) { ClickAt(wizard.window, spot.x, spot.y); }

class UninstallerE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    install_ = root_.path() + "Korvac Test\\";
    record_ = root_.path() + "record.txt";
    programs_menu_ = SpecialFolder(CSIDL_PROGRAMS) + "\\Korvaria\\";
    desktop_ = SpecialFolder(CSIDL_DESKTOP) + "\\";
    temporary_copies_ = List(TemporaryFolder(), "~un*.TMP");
  }
  void TearDown() override {
    EndProcessesIn(root_.path());
    RemoveTree(programs_menu_);
    DeleteFileA((desktop_ + "Korvaria.lnk").c_str());
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kUninstallKeyPath);
    DeleteValue(HKEY_CURRENT_USER, kRunKeyPath, "Korvac");
    // The copies this test's runs left in the temporary folder.
    for (const std::string& name : List(TemporaryFolder(), "~un*.TMP")) {
      if (!temporary_copies_.count(name)) DeleteFileA((TemporaryFolder() + name).c_str());
    }
  }

  // The uninstallation as the uninstall entry starts it: the program in the
  // install folder, with nothing in its environment.
  Record UninstallFrom(const std::string& folder) {
    const std::string driver = folder + "uninstall_driver.exe";
    EXPECT_TRUE(CopyFileA((BinFolder() + "uninstall_driver.exe").c_str(), driver.c_str(), FALSE));
    DeleteFileA(record_.c_str());
    UniqueHandle first = Start(driver, nullptr, record_);
    EXPECT_TRUE(first);
    return WaitForRecord(record_);
  }

  // Korvacinstall.exe silently into install_. The installed client would
  // start a browser engine; holding its single-instance mutex makes it
  // leave at once.
  void InstallSilently() {
    UniqueHandle client_guard(CreateMutexA(nullptr, FALSE, "KorvacCef"));
    UniqueHandle installer = Start(installer_, install_.c_str(), std::string(), "silence");
    ASSERT_TRUE(installer);
    ASSERT_EQ(WaitForSingleObject(installer.get(), 180000), WAIT_OBJECT_0);
    Sleep(500);
    EndProcessesIn(install_);
    ASSERT_TRUE(Exists(install_ + "Korvacuninstall.exe"));
  }

  // A folder with the programs' names in it, as after an installation.
  void MakeInstallFolder(const std::string& client_program) {
    CreateDirectoryA(install_.c_str(), nullptr);
    ASSERT_TRUE(CopyFileA(client_program.c_str(), (install_ + "Korvac.exe").c_str(), FALSE));
    CreateDirectoryA((install_ + "browserCache").c_str(), nullptr);
    WriteFile(install_ + "browserCache\\Korvac_log.txt", "log");
  }

  const std::string installer_ = BinFolder() + "Korvacinstall.exe";
  ScopedCom com_;
  TestFolder root_{"D:\\"};
  std::string install_, record_, programs_menu_, desktop_;
  std::set<std::string> temporary_copies_;
};

TEST_F(UninstallerE2E, RoundTripRemovesWhatWasInstalledAndNothingElse) {
  InstallSilently();
  ASSERT_TRUE(Exists(install_ + "Korvacuninstall.exe"));
  ASSERT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKeyPath));
  ASSERT_TRUE(Exists(programs_menu_ + "Korvaria.lnk"));
  ASSERT_TRUE(Exists(desktop_ + "Korvaria.lnk"));

  // What the client and the product's other tools leave: an autostart value,
  // desktop web links with their list, a profile of many small files and
  // one large one, a dot-named folder of the user's.
  const char run_value[] = "\"D:\\Korvac\\Korvac.exe\" autostart";
  SetValue(HKEY_CURRENT_USER, kRunKeyPath, "Korvac", REG_SZ, run_value, sizeof(run_value));
  const DWORD emulation = 11000;
  SetValue(HKEY_LOCAL_MACHINE, kBrowserEmulationKeyPath, "Korvac.exe", REG_DWORD, &emulation,
           sizeof(emulation));
  CreateDirectoryA((install_ + "web").c_str(), nullptr);
  WriteFile(install_ + "web\\link.config",
            "[DESKTOPICON]\r\nnumber=2\r\n[WEB0]\r\nname=Korvaria 商城\r\n"
            "[WEB1]\r\nname=..\\escape\r\n");
  WriteFile(desktop_ + "Korvaria 商城.url", "[InternetShortcut]\r\nURL=https://example.com/\r\n");
  WriteFile(desktop_ + "korvac-unrelated.txt", "the user's");
  CreateDirectoryA((install_ + "browserCache").c_str(), nullptr);
  for (int i = 0; i < 1500; ++i) {
    WriteFile(install_ + "browserCache\\f_" + std::to_string(i), std::string(512, 'c'));
  }
  {
    std::ofstream large(install_ + "browserCache\\data_1", std::ios::binary);
    const std::string block(1 << 20, 'd');
    for (int i = 0; i < 48; ++i) large << block;
  }
  CreateDirectoryA((install_ + ".userdata").c_str(), nullptr);
  WriteFile(install_ + ".userdata\\notes", "the user's");

  // Korvacuninstall.exe itself, started from the install folder, runs on
  // from a copy in the temporary folder.
  const std::string uninstaller = install_ + "Korvacuninstall.exe";
  ASSERT_TRUE(RunToEnd(uninstaller, nullptr));
  std::set<std::string> copies = List(TemporaryFolder(), "~un*.TMP");
  std::vector<std::string> new_copies;
  for (const std::string& name : copies) {
    if (!temporary_copies_.count(name)) new_copies.push_back(name);
  }
  ASSERT_EQ(new_copies.size(), 1u);
  // ~un, the tick count's low 16 bits in hexadecimal (Wine does not pad
  // them to four digits), .TMP.
  const std::string& copy = new_copies[0];
  EXPECT_EQ(copy.substr(0, 3), "~un");
  EXPECT_TRUE(copy.size() >= 9 && copy.size() <= 11 &&
              copy.find_first_not_of("0123456789abcdefABCDEF", 3) == copy.size() - 4)
      << copy;
  EXPECT_EQ(ReadFile(TemporaryFolder() + new_copies[0]), ReadFile(uninstaller));
  // Its wizard runs from the copy; closed with the system's close command,
  // it removes nothing.
  Wizard wizard = WaitForWizard();
  ASSERT_NE(wizard.window, nullptr);
  EXPECT_EQ(FileName(wizard.program).substr(0, 3), "~un");
  PostMessageA(wizard.window, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(WaitForSingleObject(wizard.process.get(), 30000), WAIT_OBJECT_0);
  EXPECT_TRUE(Exists(install_ + "Korvac.exe")) << "the uninstaller removed files unasked";

  const Record record = UninstallFrom(install_);

  // Relocated: the removal ran from ~unXXXX.TMP in the temporary folder and
  // learnt the install folder, with its final backslash.
  EXPECT_EQ(record.module.substr(0, record.module.find_last_of('\\') + 1), TemporaryFolder());
  EXPECT_EQ(FileName(record.module).substr(0, 3), "~un");
  EXPECT_EQ(record.install_path, install_);
  EXPECT_EQ(record.outcome, static_cast<int>(FolderOutcome::kRemoved));
  // Progress by bytes: rising, 100 only at the end, and the 48 MB file (most
  // of the bytes) moves it far at once although it is one of 1500 files.
  ASSERT_GE(record.progress.size(), 2u);
  EXPECT_EQ(record.progress.back(), 100);
  int largest_step = record.progress[0];
  for (size_t i = 1; i < record.progress.size(); ++i) {
    EXPECT_GT(record.progress[i], record.progress[i - 1]);
    largest_step = std::max(largest_step, record.progress[i] - record.progress[i - 1]);
  }
  EXPECT_GE(largest_step, 40);

  EXPECT_EQ(List(install_), std::set<std::string>{".userdata"});  // only the dot-named stays
  EXPECT_EQ(ReadFile(install_ + ".userdata\\notes"), "the user's");
  EXPECT_FALSE(Exists(programs_menu_));
  EXPECT_FALSE(Exists(desktop_ + "Korvaria.lnk"));
  EXPECT_FALSE(Exists(desktop_ + "Korvaria 商城.url"));
  EXPECT_TRUE(Exists(desktop_ + "korvac-unrelated.txt"));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKeyPath));
  EXPECT_FALSE(ValueExists(HKEY_CURRENT_USER, kRunKeyPath, "Korvac"));
  EXPECT_TRUE(ValueExists(HKEY_LOCAL_MACHINE, kBrowserEmulationKeyPath, "Korvac.exe"));
  EXPECT_TRUE(Exists(record.module)) << "the temporary copy stays";

  // A second run finds nothing and still ends with 100.
  DeleteFileA(record_.c_str());
  UniqueHandle again = Start(record.module, install_.c_str(), record_);
  const Record second = WaitForRecord(record_);
  EXPECT_EQ(second.progress, std::vector<int>{100});
  EXPECT_EQ(second.outcome, static_cast<int>(FolderOutcome::kNothingThere));
  EXPECT_EQ(List(install_), std::set<std::string>{".userdata"});

  DeleteFileA((desktop_ + "korvac-unrelated.txt").c_str());
  DeleteValue(HKEY_LOCAL_MACHINE, kBrowserEmulationKeyPath, "Korvac.exe");
}

TEST_F(UninstallerE2E, RunningClientIsClosedAndWaitedFor) {
  MakeInstallFolder(BinFolder() + "running_client.exe");
  // A page has set the window's title, and the client takes longer than a
  // second to close.
  const std::string held = install_ + "browserCache\\Cookies";
  UniqueHandle client = Start(install_ + "Korvac.exe", nullptr, std::string(),
                              "hold=" + held + " delay=2000 title=Korvaria - 首页");
  ASSERT_TRUE(client);
  HWND window = nullptr;
  for (int i = 0; i < 100 && window == nullptr; ++i) {
    Sleep(100);
    window = FindWindowA("CefBrowserWindow", nullptr);
  }
  ASSERT_NE(window, nullptr);
  ASSERT_FALSE(DeleteFileA(held.c_str())) << "the client should hold its file open";

  const Record record = UninstallFrom(install_);

  EXPECT_EQ(WaitForSingleObject(client.get(), 0), WAIT_OBJECT_0) << "the client still runs";
  EXPECT_EQ(record.outcome, static_cast<int>(FolderOutcome::kRemoved));
  EXPECT_FALSE(Exists(install_));
}

TEST_F(UninstallerE2E, FileHeldByAnotherProgramIsReportedAsLeftOver) {
  MakeInstallFolder(BinFolder() + "Korvac.exe");
  const std::string held = install_ + "browserCache\\Korvac_log.txt";
  UniqueFileHandle file(CreateFileA(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(file);

  const Record record = UninstallFrom(install_);

  EXPECT_EQ(record.outcome, static_cast<int>(FolderOutcome::kIncomplete));
  EXPECT_EQ(record.progress.back(), 100);
  EXPECT_TRUE(Exists(held));
  EXPECT_FALSE(Exists(install_ + "Korvac.exe"));
}

TEST_F(UninstallerE2E, InstallPathThatIsNoInstallationKeepsItsFiles) {
  // The driver runs from a folder without Korvac.exe, so it does not
  // relocate and takes "INSTALLPATH" from its environment as it is.
  const std::string driver = root_.path() + "driver\\uninstall_driver.exe";
  CreateDirectoryA((root_.path() + "driver").c_str(), nullptr);
  ASSERT_TRUE(CopyFileA((BinFolder() + "uninstall_driver.exe").c_str(), driver.c_str(), FALSE));
  const std::string photos = root_.path() + "Photos\\";
  CreateDirectoryA(photos.c_str(), nullptr);
  const struct {
    const char* what;
    std::string folder;
    bool plant_client;
  } cases[] = {
      {"a folder of user files", photos, false},
      {"the drive root", "D:\\", true},
      {"the profile folder", SpecialFolder(CSIDL_PROFILE) + "\\", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string canary = c.folder + "korvac-canary.jpg";
    WriteFile(canary, "a photo");
    if (c.plant_client) WriteFile(c.folder + "Korvac.exe", "not ours to judge by");
    DeleteFileA(record_.c_str());
    UniqueHandle run = Start(driver, c.folder.c_str(), record_);
    const Record record = WaitForRecord(record_);
    EXPECT_EQ(record.install_path, c.folder);
    EXPECT_EQ(record.outcome, static_cast<int>(FolderOutcome::kRefused));
    EXPECT_EQ(record.progress, std::vector<int>{100});
    EXPECT_EQ(ReadFile(canary), "a photo");
    DeleteFileA(canary.c_str());
    if (c.plant_client) DeleteFileA((c.folder + "Korvac.exe").c_str());
  }
}

TEST_F(UninstallerE2E, WizardRemovesTheInstallationDrivenByTheMouse) {
  InstallSilently();
  const char run_value[] = "Korvac.exe autostart";
  SetValue(HKEY_CURRENT_USER, kRunKeyPath, "Korvac", REG_SZ, run_value, sizeof(run_value));
  CreateDirectoryA((install_ + "web").c_str(), nullptr);
  WriteFile(install_ + "web\\link.config", "[DESKTOPICON]\r\nnumber=1\r\n[WEB0]\r\nname=Korvaria 商城\r\n");
  WriteFile(desktop_ + "Korvaria 商城.url", "[InternetShortcut]\r\nURL=https://example.com/\r\n");
  WriteFile(desktop_ + "korvac-unrelated.txt", "the user's");

  UniqueHandle first = Start(install_ + "Korvacuninstall.exe", nullptr);
  ASSERT_TRUE(first);
  Wizard wizard = WaitForWizard();
  ASSERT_NE(wizard.window, nullptr);
  EXPECT_EQ(wizard.program.substr(0, wizard.program.find_last_of('\\') + 1), TemporaryFolder());

  Click(wizard, kAsk);  // unticked: the answers read "跳过", "下一步", "取消"
  Click(wizard, kAsk);  // ticked again
  EXPECT_TRUE(Exists(install_ + "Korvac.exe"));
  Click(wizard, kNext);  // "累觉不爱" leads to the survey
  Click(wizard, kCol1);
  Click(wizard, kCol3);
  Click(wizard, kReason);
  TypeText("more themes please");
  EXPECT_TRUE(Exists(install_ + "Korvac.exe")) << "removed before the user said so";
  Click(wizard, kUninstall);

  for (int i = 0; i < 600 && Exists(install_); ++i) Sleep(100);
  EXPECT_FALSE(Exists(install_));
  EXPECT_FALSE(Exists(programs_menu_));
  EXPECT_FALSE(Exists(desktop_ + "Korvaria.lnk"));
  EXPECT_FALSE(Exists(desktop_ + "Korvaria 商城.url"));
  EXPECT_TRUE(Exists(desktop_ + "korvac-unrelated.txt"));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKeyPath));
  EXPECT_FALSE(ValueExists(HKEY_CURRENT_USER, kRunKeyPath, "Korvac"));
  Sleep(1000);
  Click(wizard, kFinish);
  EXPECT_EQ(WaitForSingleObject(wizard.process.get(), 30000), WAIT_OBJECT_0);
  DeleteFileA((desktop_ + "korvac-unrelated.txt").c_str());
}

TEST_F(UninstallerE2E, WizardCancelledByTheMouseRemovesNothing) {
  MakeInstallFolder(BinFolder() + "running_client.exe");
  // Started from a folder without Korvac.exe, it runs in place on
  // "INSTALLPATH".
  const std::string program = root_.path() + "Korvacuninstall.exe";
  ASSERT_TRUE(CopyFileA((BinFolder() + "Korvacuninstall.exe").c_str(), program.c_str(), FALSE));
  for (const bool on_survey : {false, true}) {
    SCOPED_TRACE(on_survey ? "close2Btn" : "close1Btn");
    UniqueHandle first = Start(program, install_.c_str());
    Wizard wizard = WaitForWizard();
    ASSERT_NE(wizard.window, nullptr);
    if (on_survey) {
      Click(wizard, kNext1);
      Click(wizard, kCol1);
      Click(wizard, kClose1);  // close2Btn lies where close1Btn did
    } else {
      Click(wizard, kClose1);
    }
    // It runs in place: the program started is the wizard's.
    EXPECT_EQ(WaitForSingleObject(first.get(), 30000), WAIT_OBJECT_0);
    EXPECT_TRUE(Exists(install_ + "Korvac.exe"));
    EXPECT_TRUE(Exists(install_ + "browserCache\\Korvac_log.txt"));
  }
}

}  // namespace
}  // namespace korvac
