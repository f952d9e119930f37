// The real installer window (Korvacinstall_probe.exe: the installer's code
// with a probe as Korvac.exe) driven by the mouse and keyboard of the
// display through xdotool, as a user drives it, and what it left inspected
// with Windows' own APIs.
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/unique_handle.h"
#include "tests/client/client_run.h"
#include "tests/support/files.h"
#include "tests/support/processes.h"

namespace korvac {
namespace {

using test::EndProcessesIn;
using test::FromLinuxPath;
using test::PathExists;
using test::ReadWholeFile;
using test::SpecialFolder;
using test::TestFolder;

constexpr char kLicenceUrl[] = "https://kr.halvorn.cn/act/yhxy/regservice.html";

// Where the skin puts the controls, in the window's client area.
struct Spot {
  int x, y;
};
constexpr Spot kBottomBarText{60, 379};  // a label: clicking it does nothing
constexpr Spot kLicence{234, 379};
constexpr Spot kCustom{329, 379};        // "自定义安装", and "返回" in its place
constexpr Spot kInstallNow{457, 379};    // "开始安装", and "完成" / "关闭" in its place
constexpr Spot kFolderEditEnd{458, 166};
constexpr Spot kExplorer{495, 165};
constexpr RECT kBanner{0, 0, 541, 339};

// Runs a program of the Linux host (xdotool, ImageMagick) and waits for it.
void RunHost(const std::string& program, const std::string& arguments) {
  std::string command = program.substr(program.find_last_of('/') + 1) + " " + arguments;
  std::string path = "Z:" + program;
  for (char& c : path) c = c == '/' ? '\\' : c;
  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION started{};
  ASSERT_TRUE(CreateProcessA(path.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr,
                             nullptr, &startup, &started));
  UniqueHandle process(started.hProcess);
  UniqueHandle thread(started.hThread);
  WaitForSingleObject(process.get(), 20000);
}

// xdotool's input reaches the window as the user's does (input a program of
// the prefix sends with SendInput does not, under Wine).
void Xdotool(const std::string& arguments) {
  RunHost("/usr/bin/xdotool", arguments);
  Sleep(400);  // the window's answer
}

struct Installer {
  UniqueHandle process;
  HWND window = nullptr;
};

HWND WaitForWindow(DWORD process_id, DWORD timeout_ms = 60000) {
  for (DWORD waited = 0; waited < timeout_ms; waited += 100) {
    HWND window = nullptr;
    while ((window = FindWindowExA(nullptr, window, "UIMainFrame", "Korvaria安装程序")) != nullptr) {
      DWORD owner = 0;
      GetWindowThreadProcessId(window, &owner);
      if (owner == process_id && IsWindowVisible(window)) {
        Sleep(800);  // its first paint
        return window;
      }
    }
    Sleep(100);
  }
  return nullptr;
}

bool Ended(const Installer& installer, DWORD timeout_ms = 15000) {
  return WaitForSingleObject(installer.process.get(), timeout_ms) == WAIT_OBJECT_0;
}

void ClickAt(HWND window, Spot spot) {
  POINT point{spot.x, spot.y};
  ClientToScreen(window, &point);
  Xdotool("mousemove " + std::to_string(point.x) + " " + std::to_string(point.y) + " click 1");
}

// Replaces the folder text as a user does: click behind the text, erase it,
// type.
void TypeFolder(HWND window, const std::string& folder) {
  ClickAt(window, kFolderEditEnd);
  Xdotool("key --delay 5 --repeat 120 BackSpace");
  // Quoted as Wine splits the command line: a backslash before the
  // closing quote is doubled.
  std::string quoted = folder;
  if (!quoted.empty() && quoted.back() == '\\') quoted += '\\';
  if (!folder.empty()) Xdotool("type --delay 20 \"" + quoted + "\"");
}

// The top-level windows of a process other than the installer's own.
HWND FindDialogOf(DWORD process_id, DWORD timeout_ms = 20000) {
  for (DWORD waited = 0; waited < timeout_ms; waited += 100) {
    HWND window = nullptr;
    while ((window = FindWindowExA(nullptr, window, "#32770", nullptr)) != nullptr) {
      DWORD owner = 0;
      GetWindowThreadProcessId(window, &owner);
      if (owner == process_id && IsWindowVisible(window)) return window;
    }
    Sleep(100);
  }
  return nullptr;
}

std::vector<std::pair<std::string, std::string>> ProbePayload() {
  std::vector<std::pair<std::string, std::string>> files;
  std::ifstream in(FromLinuxPath(KORVAC_PROBE_PAYLOAD_LIST));
  for (std::string line; std::getline(in, line);) {
    const size_t tab = line.find('\t');
    if (tab != std::string::npos)
      files.emplace_back(line.substr(0, tab), FromLinuxPath(line.substr(tab + 1)));
  }
  return files;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The banner's pixels as the display shows them.
std::string BannerPixels(HWND window, const std::string& linux_file) {
  POINT origin{kBanner.left, kBanner.top};
  ClientToScreen(window, &origin);
  RunHost(KORVAC_HOST_IMPORT, "-window root -depth 8 -crop " + std::to_string(kBanner.right - kBanner.left) + "x" +
                        std::to_string(kBanner.bottom - kBanner.top) + "+" +
                        std::to_string(origin.x) + "+" + std::to_string(origin.y) + " rgb:" +
                        linux_file);
  std::string windows_file = "Z:" + linux_file;
  for (char& c : windows_file) c = c == '/' ? '\\' : c;
  const std::optional<std::string> pixels = ReadWholeFile(windows_file);
  DeleteFileA(windows_file.c_str());
  return pixels.value_or(std::string());
}

class InstallerWindowE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitialize(nullptr);
    // The client the finish button starts is the probe; a real client
    // would find this mutex and leave.
    desktop_link_ = SpecialFolder(CSIDL_DESKTOP) + "\\Korvaria.lnk";
    DeleteFileA(desktop_link_.c_str());
  }
  void TearDown() override {
    if (installer_.process) {
      TerminateProcess(installer_.process.get(), 1);
      WaitForSingleObject(installer_.process.get(), 5000);
    }
    EndProcessesIn(root_.path());
    DeleteFileA(desktop_link_.c_str());
    CoUninitialize();
  }

  // The installer as the user starts it: no arguments, in `current_folder`.
  void Open(const std::string& current_folder = std::string()) {
    SetEnvironmentVariableA("INSTALLPATH", nullptr);
    SetEnvironmentVariableA("CALLPROCESSID", nullptr);
    std::string program = test::BinFolderA() + "Korvacinstall_probe.exe";
    std::string command = "\"" + program + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started{};
    ASSERT_TRUE(CreateProcessA(program.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr,
                               current_folder.empty() ? nullptr : current_folder.c_str(), &startup,
                               &started));
    CloseHandle(started.hThread);
    installer_.process.reset(started.hProcess);
    installer_.window = WaitForWindow(started.dwProcessId);
    ASSERT_NE(installer_.window, nullptr);
  }

  void Click(Spot spot) { ClickAt(installer_.window, spot); }

  // Opens the real folder picker on the folder's text and cancels it: the
  // text stays. (Wine's picker expands the tree towards the start folder
  // but leaves the desktop selected, so its OK is not used here.)
  void OpenAndCancelPicker() {
    Click(kExplorer);
    DWORD process_id = 0;
    GetWindowThreadProcessId(installer_.window, &process_id);
    HWND picker = FindDialogOf(process_id);
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(GetWindow(picker, GW_OWNER), installer_.window);
    Sleep(1000);
    SendMessageA(picker, WM_COMMAND, IDCANCEL, 0);
    for (int i = 0; i < 100 && IsWindow(picker); ++i) Sleep(100);
    EXPECT_FALSE(IsWindow(picker));
    Sleep(300);
  }

  // Types `folder` as the install folder in the custom panel.
  void ChooseFolder(const std::string& folder) {
    Click(kCustom);
    TypeFolder(installer_.window, folder);
  }

  // Installs into `folder` + "\Korvac\" and waits for the finished step
  // (its desktop shortcut).
  void InstallInto(const std::string& folder) {
    CreateDirectoryA(folder.c_str(), nullptr);
    ChooseFolder(folder + "\\Korvac\\");
    Click(kInstallNow);
    for (int i = 0; i < 600 && !PathExists(desktop_link_); ++i) Sleep(100);
    ASSERT_TRUE(PathExists(desktop_link_));
    ASSERT_TRUE(PathExists(folder + "\\Korvac\\Korvac.exe"));  // the chosen folder
    Sleep(300);
  }

  TestFolder root_{"D:\\"};
  Installer installer_;
  std::string desktop_link_;
};

TEST_F(InstallerWindowE2E, InstallsThroughEveryStepAndFinishStartsTheClient) {
  Open();
  // Centred on the work area.
  RECT window{}, work{};
  GetWindowRect(installer_.window, &window);
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  EXPECT_NEAR((window.left + window.right) / 2, (work.left + work.right) / 2, 2);
  EXPECT_NEAR((window.top + window.bottom) / 2, (work.top + work.bottom) / 2, 2);

  // The banner cross-fades: its pixels change within a second.
  const std::string linux_file = "/tmp/korvac_banner_" + std::to_string(GetCurrentProcessId());
  const std::string before = BannerPixels(installer_.window, linux_file + "_a.rgb");
  Sleep(1000);
  const std::string after = BannerPixels(installer_.window, linux_file + "_b.rgb");
  ASSERT_EQ(before.size(), 541u * 339u * 3u);
  ASSERT_EQ(after.size(), before.size());
  size_t changed = 0;
  for (size_t i = 0; i < before.size(); ++i) changed += before[i] != after[i];
  EXPECT_GT(changed, before.size() / 100) << "banner pixels changed: " << changed;

  const std::string folder = root_.path() + "Chosen";
  Click(kCustom);
  OpenAndCancelPicker();
  Click(kCustom);  // "返回": the panel closes, and opens again below
  InstallInto(folder);
  const std::string install = folder + "\\Korvac\\";
  for (const auto& [name, source] : ProbePayload()) {
    SCOPED_TRACE(name);
    const auto installed = ReadWholeFile(install + name);
    const auto original = ReadWholeFile(source);
    ASSERT_TRUE(installed.has_value());
    ASSERT_TRUE(original.has_value());
    EXPECT_TRUE(*installed == *original);
  }

  Click(kInstallNow);  // "完成"
  EXPECT_TRUE(Ended(installer_));
  std::vector<std::string> launched;
  for (int i = 0; i < 100 && launched.empty(); ++i) {
    if (auto text = ReadWholeFile(install + "launched.txt")) launched = Lines(*text);
    else Sleep(100);
  }
  ASSERT_FALSE(launched.empty());
  EXPECT_EQ(launched[0], "ignore-update");
}

TEST_F(InstallerWindowE2E, EscapeAndTheSystemCloseCommandEndEachStep) {
  for (bool escape : {true, false}) {
    for (bool finished : {false, true}) {
      SCOPED_TRACE(std::string(escape ? "Escape" : "SC_CLOSE") + (finished ? " finished" : " choose"));
      Open();
      if (finished) InstallInto(root_.path() + (escape ? "EscapeDone" : "CloseDone"));
      if (escape) {
        Click(kBottomBarText);
        Xdotool("key Escape");
      } else {
        // What the taskbar's and the system menu's "close" send.
        PostMessageA(installer_.window, WM_SYSCOMMAND, SC_CLOSE, 0);
      }
      EXPECT_TRUE(Ended(installer_));
      DeleteFileA(desktop_link_.c_str());
    }
  }
  // Closing the finished step starts no client.
  EXPECT_FALSE(PathExists(root_.path() + "EscapeDone\\Korvac\\launched.txt"));
  EXPECT_FALSE(PathExists(root_.path() + "CloseDone\\Korvac\\launched.txt"));
}

TEST_F(InstallerWindowE2E, LicenceLinkOpensTheLicenceInTheDefaultBrowser) {
  const std::wstring log = test::BinFolder() + L"installer_licence_" +
                           std::to_wstring(GetCurrentProcessId()) + L".log";
  korvac_test::DefaultBrowserRecorder browser(log);
  Open();
  Click(kLicence);
  const std::vector<std::string> records = browser.WaitForRecords(1, std::chrono::seconds(20));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_NE(records[0].find(kLicenceUrl), std::string::npos) << records[0];
  EXPECT_FALSE(Ended(installer_, 0));  // the installer stays
  DeleteFileW(log.c_str());
}

// A folder that cannot be made (a file holds its name): the window says the
// installation did not complete, writes no desktop shortcut, and its last
// button starts no client.
TEST_F(InstallerWindowE2E, AFailedInstallationShowsFailedAndStartsNothing) {
  const std::string blocked = root_.path() + "Blocked";
  CreateDirectoryA(blocked.c_str(), nullptr);
  ASSERT_TRUE(test::WriteWholeFile(blocked + "\\Korvac", "a file where the folder would go"));
  Open();
  ChooseFolder(blocked + "\\Korvac\\");
  Click(kInstallNow);
  Sleep(5000);
  EXPECT_FALSE(PathExists(desktop_link_));
  EXPECT_FALSE(Ended(installer_, 0));  // the failed step waits for the user
  Click(kInstallNow);                  // "关闭"
  EXPECT_TRUE(Ended(installer_));
  Sleep(1000);
  EXPECT_FALSE(PathExists(desktop_link_));
  EXPECT_TRUE(test::ListFolder(blocked + "\\", "*.txt").empty());
}

// An emptied folder text: nothing is written beside the installer's current
// folder, and the window stays on its first step.
TEST_F(InstallerWindowE2E, AnEmptiedFolderIsRefused) {
  const std::string current = root_.path() + "Current\\";
  CreateDirectoryA(current.c_str(), nullptr);
  Open(current);
  Click(kCustom);
  TypeFolder(installer_.window, "");
  Click(kInstallNow);
  Sleep(3000);
  EXPECT_TRUE(test::ListFolder(current).empty());
  EXPECT_FALSE(PathExists(desktop_link_));
  EXPECT_FALSE(Ended(installer_, 0));
  Click(kBottomBarText);
  Xdotool("key Escape");
  EXPECT_TRUE(Ended(installer_));
}

}  // namespace
}  // namespace korvac
