// The real installer window (Korvacinstall_probe.exe: the installer's code
// with a probe as Korvac.exe) started as a user starts it and driven with the
// display's mouse and keyboard through xdotool; what it shows is read from
// the screen's pixels, what it left with Windows' own APIs. Each step is also
// saved as a picture under the build tree (window-shots/) to be looked at.
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "client_run.h"
#include "common/scoped_com.h"
#include "common/text.h"
#include "common/unique_handle.h"
#include "installer/install_root.h"
#include "installer/install_task.h"
#include "installer/paths.h"
#include "installer/registration.h"
#include "tests/support/files.h"
#include "tests/support/host_processes.h"
#include "tests/support/processes.h"
#include "tests/support/registry.h"
#include "tests/support/screen_pictures.h"
#include "tests/support/shell_links.h"

namespace korvac {
namespace {

using test::EndProcessesIn;
using test::FromLinuxPath;
using test::PathExists;
using test::ReadWholeFile;
using test::ShellLinkInfo;
using test::SpecialFolder;
using test::TestFolder;

constexpr char kWindowTitle[] = "Korvaria安装程序";
constexpr char kLicenceUrl[] = "https://kr.halvorn.cn/act/yhxy/regservice.html";

// Where the skin puts the controls, in the window's client area.
struct Spot {
  int x, y;
};
constexpr Spot kBottomBarText{60, 379};  // a label: clicking it does nothing
constexpr Spot kLicence{223, 379};
constexpr Spot kCustom{329, 379};       // "自定义安装", and "返回" in its place
constexpr Spot kInstallNow{457, 379};   // "开始安装", and "完成" / "关闭" in its place
constexpr Spot kFolderEditEnd{458, 166};
constexpr Spot kExplorer{495, 165};
constexpr Spot kResetFolder{470, 196};
constexpr Spot kPanelTitle{60, 134};    // "安装目录", a label
constexpr RECT kBanner{0, 0, 541, 339};
// Inside the folder panel, left of its title: white while the panel shows.
constexpr Spot kPanelInside{22, 200};
// The middle row of the progress bar.
constexpr int kProgressRow = 347;
constexpr int kProgressWidth = 538;

std::string WindowsPath(const std::string& linux_path) { return FromLinuxPath(linux_path); }

std::string LinuxPath(const std::string& windows_path) {
  return test::UnixPath(AnsiToWide(windows_path));
}

// Runs a program of the Linux host (xdotool, ImageMagick, mount) with these
// arguments and waits for its end; true when it exited with 0. Wine's own
// spawn is used: a host program started through CreateProcess has no process
// handle to wait on, so its input would overlap with the next.
bool RunHost(const std::vector<std::string>& arguments) {
  using Spawn = LONG(CDECL*)(char* const*, int);
  static const auto spawn = reinterpret_cast<Spawn>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("ntdll.dll"), "__wine_unix_spawnvp")));
  if (spawn == nullptr) {
    ADD_FAILURE() << "this Wine cannot start host programs";
    return false;
  }
  std::vector<std::string> copies = arguments;
  std::vector<char*> argv;
  for (std::string& argument : copies) argv.push_back(&argument[0]);
  argv.push_back(nullptr);
  return spawn(argv.data(), TRUE) == 0;
}

// xdotool's input reaches the window as the user's does (input a program of
// the prefix sends with SendInput does not, under Wine). Keys go to the
// window Wine holds in the foreground, as on Windows.
void Xdotool(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), KORVAC_HOST_XDOTOOL);
  ASSERT_TRUE(RunHost(arguments)) << arguments[1];
  Sleep(300);  // the window's answer
}

// The pointer moves, rests (a tooltip of what it left goes away), clicks.
void ClickScreen(POINT point) {
  Xdotool({"mousemove", std::to_string(point.x), std::to_string(point.y)});
  Xdotool({"click", "1"});
}

// A click on the window's control. Tests of other programs may show windows
// on the same display: the click waits until the window is the one under
// the point, and fails rather than clicking another.
void ClickAt(HWND window, Spot spot) {
  POINT point{spot.x, spot.y};
  ClientToScreen(window, &point);
  HWND under = nullptr;
  for (int i = 0; i < 100; ++i) {
    under = WindowFromPoint(point);
    if (under != nullptr && GetAncestor(under, GA_ROOT) == window) break;
    Sleep(100);
  }
  if (under == nullptr || GetAncestor(under, GA_ROOT) != window) {
    char name[64] = {};
    if (under != nullptr) GetClassNameA(under, name, sizeof(name));
    ADD_FAILURE() << "(" << spot.x << ", " << spot.y << ") lies under another window: " << name;
    return;
  }
  ClickScreen(point);
}

// Pixels of the screen as the display shows them (0x00RRGGBB), read through
// the desktop's device context: fast enough to watch a progress bar.
std::vector<uint32_t> ScreenPixels(HWND window, RECT client_rect) {
  POINT origin{client_rect.left, client_rect.top};
  ClientToScreen(window, &origin);
  const int width = client_rect.right - client_rect.left;
  const int height = client_rect.bottom - client_rect.top;
  return test::CapturePixels(nullptr, RECT{origin.x, origin.y, origin.x + width, origin.y + height});
}

uint32_t PixelAt(HWND window, Spot spot) {
  return ScreenPixels(window, RECT{spot.x, spot.y, spot.x + 1, spot.y + 1})[0];
}

bool IsNearlyWhite(uint32_t pixel) {
  return ((pixel >> 16) & 0xFF) > 0xE8 && ((pixel >> 8) & 0xFF) > 0xE8 && (pixel & 0xFF) > 0xE8;
}

int ColourDistance(uint32_t a, uint32_t b) {
  int distance = 0;
  for (int shift : {0, 8, 16}) {
    distance += std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
  }
  return distance;
}

// The filled part of a progress-bar row: the columns from the left that
// look as they do in the full bar.
int FilledWidth(const std::vector<uint32_t>& row, const std::vector<uint32_t>& full) {
  int width = 0;
  while (width < static_cast<int>(row.size()) && ColourDistance(row[width], full[width]) < 24) {
    ++width;
  }
  return width;
}

// Waits up to `timeout_ms` for a tooltip window of `owner` to show; its
// place on the screen.
bool WaitForToolTip(HWND owner, RECT* place, int timeout_ms = 5000) {
  struct Search {
    HWND owner;
    HWND found;
  };
  for (int waited = 0;; waited += 100) {
    Search search{owner, nullptr};
    EnumWindows(
        [](HWND hwnd, LPARAM data) -> BOOL {
          auto* s = reinterpret_cast<Search*>(data);
          char name[64] = {};
          GetClassNameA(hwnd, name, sizeof(name));
          if (_stricmp(name, TOOLTIPS_CLASSA) != 0 || !IsWindowVisible(hwnd) ||
              GetWindow(hwnd, GW_OWNER) != s->owner)
            return TRUE;
          s->found = hwnd;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    if (search.found != nullptr) return GetWindowRect(search.found, place) != FALSE;
    if (waited >= timeout_ms) return false;
    Sleep(100);
  }
}

// A part of the screen as ImageMagick sees it, saved for people to look at.
void SaveShot(const RECT& screen_rect, const std::string& name) {
  RunHost({KORVAC_HOST_IMPORT, "-window", "root", "-crop",
           std::to_string(screen_rect.right - screen_rect.left) + "x" +
               std::to_string(screen_rect.bottom - screen_rect.top) + "+" +
               std::to_string(screen_rect.left) + "+" + std::to_string(screen_rect.top),
           "+repage", std::string(KORVAC_SHOTS_DIR) + "/" + name + ".png"});
}

void SaveShot(HWND window, const std::string& name) {
  RECT rect{};
  GetWindowRect(window, &rect);
  SaveShot(rect, name);
}

HWND WaitForWindow(DWORD process_id, DWORD timeout_ms = 60000) {
  for (DWORD waited = 0; waited < timeout_ms; waited += 100) {
    HWND window = nullptr;
    while ((window = FindWindowExA(nullptr, window, "UIMainFrame", kWindowTitle)) != nullptr) {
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

// The visible dialog of a process (the folder picker).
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

struct PayloadFile {
  std::string name, source;
};

std::vector<PayloadFile> ProbePayload() {
  std::vector<PayloadFile> files;
  std::ifstream in(FromLinuxPath(KORVAC_PROBE_PAYLOAD_LIST));
  for (std::string line; std::getline(in, line);) {
    const size_t tab = line.find('\t');
    if (tab != std::string::npos)
      files.push_back({line.substr(0, tab), FromLinuxPath(line.substr(tab + 1))});
  }
  return files;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::string TemporaryFolder() {
  char temporary[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, temporary);
  return temporary;
}

std::string InstallLogText() {
  return ReadWholeFile(TemporaryFolder() + "Korvacinstall.log").value_or(std::string());
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class InstallerWindowE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    desktop_link_ = SpecialFolder(CSIDL_DESKTOP) + "\\Korvaria.lnk";
    programs_menu_ = SpecialFolder(CSIDL_PROGRAMS) + "\\Korvaria\\";
    RemoveRegistrations();
    CreateDirectoryA(WindowsPath(KORVAC_SHOTS_DIR).c_str(), nullptr);
  }
  void TearDown() override {
    if (process_) {
      TerminateProcess(process_.get(), 1);
      WaitForSingleObject(process_.get(), 5000);
    }
    EndProcessesIn(root_.path());
    RemoveRegistrations();
  }
  void RemoveRegistrations() {
    DeleteFileA(desktop_link_.c_str());
    test::RemoveTree(programs_menu_);
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kUninstallKeyPath);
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
                               current_folder.empty() ? nullptr : current_folder.c_str(),
                               &startup, &started));
    const UniqueHandle thread(started.hThread);
    process_.reset(started.hProcess);
    process_id_ = started.dwProcessId;
    window_ = WaitForWindow(started.dwProcessId);
    ASSERT_NE(window_, nullptr);
  }

  bool Ended(DWORD timeout_ms = 15000) {
    return WaitForSingleObject(process_.get(), timeout_ms) == WAIT_OBJECT_0;
  }

  void Click(Spot spot) { ClickAt(window_, spot); }
  void Shot(const std::string& name) { SaveShot(window_, name); }
  bool PanelShown() { return IsNearlyWhite(PixelAt(window_, kPanelInside)); }

  // Replaces the folder text as a user does: click behind the text, erase
  // it, type.
  void TypeFolder(const std::string& folder) {
    Click(kFolderEditEnd);
    Xdotool({"key", "--delay", "2", "--repeat", "100", "--repeat-delay", "2", "BackSpace"});
    if (!folder.empty()) Xdotool({"type", "--delay", "15", folder});
  }

  // Clicks "开始安装" while watching the progress bar's row on the screen;
  // returns the filled widths seen, in order, once the finished step wrote
  // the desktop shortcut.
  std::vector<int> InstallWatchingProgress() {
    std::vector<std::vector<uint32_t>> rows;
    std::atomic<bool> done{false};
    std::thread watcher([&] {
      while (!done) {
        rows.push_back(ScreenPixels(window_, RECT{1, kProgressRow, 1 + kProgressWidth, kProgressRow + 1}));
        Sleep(2);
      }
    });
    Click(kInstallNow);
    for (int i = 0; i < 600 && !PathExists(desktop_link_); ++i) Sleep(100);
    Sleep(500);
    done = true;
    watcher.join();
    std::vector<int> widths;
    if (rows.empty()) return widths;
    const std::vector<uint32_t> full = rows.back();
    for (const auto& row : rows) widths.push_back(FilledWidth(row, full));
    return widths;
  }

  // Installs into `folder` typed into the custom panel and waits for the
  // finished step (its desktop shortcut).
  void InstallInto(const std::string& folder) {
    Click(kCustom);
    TypeFolder(folder);
    Click(kInstallNow);
    for (int i = 0; i < 600 && !PathExists(desktop_link_); ++i) Sleep(100);
    ASSERT_TRUE(PathExists(desktop_link_));
    ASSERT_TRUE(PathExists(folder + "Korvac.exe"));
    Sleep(300);
  }

  void ExpectInstalledIn(const std::string& folder) {
    for (const PayloadFile& file : ProbePayload()) {
      SCOPED_TRACE(file.name);
      const auto installed = ReadWholeFile(folder + file.name);
      const auto original = ReadWholeFile(file.source);
      ASSERT_TRUE(installed.has_value());
      ASSERT_TRUE(original.has_value());
      EXPECT_TRUE(*installed == *original);
    }
    EXPECT_TRUE(PathExists(folder + "update\\upgrade.ini"));
    const std::string client = folder + "Korvac.exe";
    const std::string uninstaller = folder + "Korvacuninstall.exe";
    EXPECT_EQ(test::ReadShellLink(desktop_link_), (ShellLinkInfo{client, "desktop", folder}));
    EXPECT_EQ(test::ReadShellLink(programs_menu_ + "Korvaria.lnk"),
              (ShellLinkInfo{client, "menu", folder}));
    EXPECT_EQ(test::ReadShellLink(programs_menu_ + "卸载Korvaria.lnk"),
              (ShellLinkInfo{uninstaller, "", folder}));
    EXPECT_EQ(test::ReadRegValue(HKEY_LOCAL_MACHINE, kUninstallKeyPath, "InstallLocation"),
              test::Sz(folder));
    EXPECT_EQ(test::ReadRegValue(HKEY_LOCAL_MACHINE, kUninstallKeyPath, "UninstallString"),
              test::Sz("\"" + uninstaller + "\""));
  }

  ScopedCom com_;
  TestFolder root_{"D:\\"};
  UniqueHandle process_;
  DWORD process_id_ = 0;
  HWND window_ = nullptr;
  std::string desktop_link_;
  std::string programs_menu_;
};

TEST_F(InstallerWindowE2E, InstallsThroughEveryStepAndFinishStartsTheClient) {
  Open();
  // Centred on the work area, the size of the skin.
  RECT window{}, work{};
  GetWindowRect(window_, &window);
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  EXPECT_EQ(window.right - window.left, 541);
  EXPECT_EQ(window.bottom - window.top, 402);
  EXPECT_NEAR((window.left + window.right) / 2, (work.left + work.right) / 2, 2);
  EXPECT_NEAR((window.top + window.bottom) / 2, (work.top + work.bottom) / 2, 2);
  EXPECT_EQ(GetForegroundWindow(), window_);
  Shot("install-1-choose");

  // The banner cross-fades: its pixels change over a real second.
  const std::vector<uint32_t> before = ScreenPixels(window_, kBanner);
  Sleep(1000);
  const std::vector<uint32_t> after = ScreenPixels(window_, kBanner);
  size_t changed = 0;
  for (size_t i = 0; i < before.size(); ++i) changed += ColourDistance(before[i], after[i]) > 6;
  EXPECT_GT(changed, before.size() / 50) << "banner pixels changed: " << changed;

  EXPECT_FALSE(PanelShown());
  Click(kCustom);
  EXPECT_TRUE(PanelShown());
  const std::string folder = root_.path() + "Typed\\Korvac\\";
  TypeFolder(folder);
  Shot("install-2-custom-folder");

  const std::vector<int> widths = InstallWatchingProgress();
  ASSERT_TRUE(PathExists(desktop_link_));
  Shot("install-4-finished");
  // The bar rose: from empty through a part to full, never back.
  ASSERT_FALSE(widths.empty());
  std::ostringstream seen;
  for (int width : widths) seen << width << ' ';
  EXPECT_EQ(widths.back(), kProgressWidth);
  bool partial = false;
  for (size_t i = 0; i < widths.size(); ++i) {
    partial = partial || (widths[i] > 0 && widths[i] < kProgressWidth);
    if (i > 0) {
      EXPECT_GE(widths[i], widths[i - 1]) << seen.str();
    }
  }
  EXPECT_TRUE(partial) << seen.str();
  EXPECT_LT(widths.front(), kProgressWidth) << seen.str();
  ExpectInstalledIn(folder);
  EXPECT_FALSE(Ended(0));  // the finished step waits for "完成"

  Click(kInstallNow);  // "完成"
  EXPECT_TRUE(Ended());
  std::vector<std::string> launched;
  for (int i = 0; i < 100 && launched.empty(); ++i) {
    if (auto text = ReadWholeFile(folder + "launched.txt")) {
      launched = Lines(*text);
    } else {
      Sleep(100);
    }
  }
  ASSERT_FALSE(launched.empty());
  EXPECT_EQ(launched[0], "ignore-update");
  const std::string log = InstallLogText();
  EXPECT_TRUE(Contains(log, "mode: interactive")) << log;
  EXPECT_TRUE(Contains(log, "installation complete")) << log;
}

// The custom panel opens and closes; the real folder picker, driven by the
// keyboard and a click on its OK button, sets the folder with "Korvac\"
// appended; the reset button brings back the default, which is where the
// installation then goes.
TEST_F(InstallerWindowE2E, PanelPickerAndResetSetTheFolder) {
  const std::string picked = root_.path() + "Pick\\";
  ASSERT_TRUE(CreateDirectoryA(picked.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryA((picked + "Sub").c_str(), nullptr));
  Open();
  Click(kCustom);
  EXPECT_TRUE(PanelShown());
  Click(kCustom);  // "返回"
  EXPECT_FALSE(PanelShown());
  Click(kCustom);
  ASSERT_TRUE(PanelShown());

  // The picker opens at the folder in the box: type one that exists. (Wine's
  // picker selects a start folder only up to one level below a drive: the
  // tree has no deeper items before they are expanded.)
  TypeFolder(root_.path());
  Click(kExplorer);
  HWND picker = FindDialogOf(process_id_);
  ASSERT_NE(picker, nullptr);
  EXPECT_EQ(GetWindow(picker, GW_OWNER), window_);
  Sleep(1000);
  SaveShot(picker, "install-3-picker");
  // Down the tree from the selected start folder to Pick\Sub, as a user
  // does with the arrow keys (open, next, open, next), then OK with the
  // mouse.
  for (const char* key : {"Right", "Down", "Right", "Down"}) Xdotool({"key", key});
  HWND ok = GetDlgItem(picker, IDOK);
  ASSERT_NE(ok, nullptr);
  RECT ok_rect{};
  GetWindowRect(ok, &ok_rect);
  ClickScreen(POINT{(ok_rect.left + ok_rect.right) / 2, (ok_rect.top + ok_rect.bottom) / 2});
  for (int i = 0; i < 50 && IsWindow(picker); ++i) Sleep(100);
  EXPECT_FALSE(IsWindow(picker));
  Sleep(500);
  Shot("install-3-picked");

  // Cancelled: nothing changes.
  Click(kExplorer);
  picker = FindDialogOf(process_id_);
  ASSERT_NE(picker, nullptr);
  Sleep(500);
  HWND cancel = GetDlgItem(picker, IDCANCEL);
  ASSERT_NE(cancel, nullptr);
  GetWindowRect(cancel, &ok_rect);
  ClickScreen(POINT{(ok_rect.left + ok_rect.right) / 2, (ok_rect.top + ok_rect.bottom) / 2});
  for (int i = 0; i < 50 && IsWindow(picker); ++i) Sleep(100);
  EXPECT_FALSE(IsWindow(picker));
  Sleep(500);

  const std::string chosen = picked + "Sub\\Korvac\\";
  Click(kInstallNow);
  for (int i = 0; i < 600 && !PathExists(desktop_link_); ++i) Sleep(100);
  EXPECT_TRUE(PathExists(chosen + "Korvac.exe"));
  EXPECT_TRUE(Contains(InstallLogText(), "installing into " + chosen)) << InstallLogText();
  Xdotool({"key", "Escape"});
  EXPECT_TRUE(Ended());
  RemoveRegistrations();

  // A hand-typed folder, then the reset button: the default comes back.
  std::string root;
  FindDefaultInstallRoot(root);
  EnsureTrailingBackslash(root);
  const std::string default_folder = root + "Korvac\\";
  ASSERT_FALSE(PathExists(default_folder)) << "the default folder is in use: " << default_folder;
  Open();
  Click(kCustom);
  TypeFolder(root_.path() + "Typed\\");
  // The pointer rests on the folder box's end until the box's tooltip
  // shows; it hides nothing the user can click, and the reset button
  // takes the click at once.
  RECT tip{};
  ASSERT_TRUE(WaitForToolTip(window_, &tip)) << "the folder box's tooltip did not show";
  Shot("install-3-tooltip");
  POINT reset{kResetFolder.x, kResetFolder.y};
  ClientToScreen(window_, &reset);
  EXPECT_FALSE(PtInRect(&tip, reset)) << "the tooltip lies over the reset button";
  Click(kResetFolder);
  // The box's tooltip went when the pointer moved; resting on the button
  // may have brought the button's own, elsewhere.
  RECT after{};
  EXPECT_TRUE(!WaitForToolTip(window_, &after, 0) || !EqualRect(&after, &tip))
      << "the folder box's tooltip stays after the pointer moved";
  Shot("install-3-reset");
  Click(kInstallNow);
  for (int i = 0; i < 600 && !PathExists(desktop_link_); ++i) Sleep(100);
  const bool installed = PathExists(default_folder + "Korvac.exe");
  EXPECT_TRUE(Contains(InstallLogText(), "installing into " + default_folder)) << InstallLogText();
  Xdotool({"key", "Escape"});
  EXPECT_TRUE(Ended());
  EndProcessesIn(default_folder);
  test::RemoveTree(default_folder);
  EXPECT_TRUE(installed);
  EXPECT_FALSE(PathExists(root_.path() + "Typed\\"));
}

TEST_F(InstallerWindowE2E, EscapeAndTheSystemCloseCommandEndEachStep) {
  struct Case {
    const char* name;
    bool finished;
    const char* keys;
  } cases[] = {
      {"Escape, choose", false, "Escape"},
      {"Alt+F4, choose", false, "alt+F4"},
      {"Escape, finished", true, "Escape"},
      {"Alt+F4, finished", true, "alt+F4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open();
    const std::string folder = root_.path() + (c.finished ? "Done\\" : "Chosen\\");
    if (c.finished) InstallInto(folder);
    Click(kBottomBarText);
    Xdotool({"key", c.keys});
    EXPECT_TRUE(Ended());
    // Closing starts no client.
    Sleep(500);
    EXPECT_FALSE(PathExists(folder + "launched.txt"));
    test::RemoveTree(folder);
    RemoveRegistrations();
  }
}

// Closed right after "开始安装" (the key follows the click at once, while
// the worker copies): the installer ends without waiting for the worker and
// without a desktop shortcut; what was copied stays. The copy takes about a
// tenth of a second: on a busy machine the key can come after it, and the
// window closes its finished step instead. Such a try shows nothing of the
// copying step and is made again, at most four times; when every try came
// too late, the case is reported as skipped, not passed.
TEST_F(InstallerWindowE2E, EscapeAndTheSystemCloseCommandEndTheCopyingStep) {
  std::string missed;
  for (const char* keys : {"Escape", "alt+F4"}) {
    SCOPED_TRACE(keys);
    const std::string folder = root_.path() + "Copying\\";
    std::string log;
    bool reached = false;
    for (int attempt = 1; attempt <= 4 && !reached; ++attempt) {
      Open();
      Click(kCustom);
      TypeFolder(folder);
      Click(kPanelTitle);
      POINT install{kInstallNow.x, kInstallNow.y};
      ClientToScreen(window_, &install);
      Xdotool({"mousemove", std::to_string(install.x), std::to_string(install.y)});
      Xdotool({"click", "1", "key", keys});
      EXPECT_TRUE(Ended(5000));
      log = InstallLogText();
      reached = Contains(log, "window closed while copying") || !Contains(log, "installation complete");
      if (reached) break;
      std::printf("try %d: the copy was over before the key came\n", attempt);
      test::RemoveTree(folder);
      RemoveRegistrations();
    }
    if (!reached) {
      missed += std::string(" ") + keys;
      continue;
    }
    EXPECT_TRUE(Contains(log, "installing into " + folder)) << log;
    EXPECT_TRUE(Contains(log, "window closed while copying")) << log;
    EXPECT_FALSE(Contains(log, "desktop shortcut")) << log;
    EXPECT_FALSE(PathExists(desktop_link_));
    EXPECT_FALSE(PathExists(folder + "launched.txt"));
    test::RemoveTree(folder);
    RemoveRegistrations();
  }
  if (!missed.empty()) GTEST_SKIP() << "the copy was over before the key came in every try of:" << missed;
}

TEST_F(InstallerWindowE2E, LicenceLinkOpensTheLicenceInTheDefaultBrowser) {
  const std::wstring log = test::BinFolder() + L"installer_licence_" +
                           std::to_wstring(GetCurrentProcessId()) + L".log";
  korvac_test::DefaultBrowserRecorder browser(log);
  Open();
  Click(kLicence);
  const std::vector<std::string> records = browser.WaitForRecords(1, std::chrono::seconds(20));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_TRUE(Contains(records[0], kLicenceUrl)) << records[0];
  EXPECT_FALSE(Ended(0));  // the installer stays
  DeleteFileW(log.c_str());
}

// A folder that cannot be made (a file holds its name): the window says why
// the installation did not complete, writes no desktop shortcut, and its last
// button only closes.
TEST_F(InstallerWindowE2E, AFailedInstallationShowsWhyAndStartsNothing) {
  const std::string blocked = root_.path() + "Blocked\\";
  CreateDirectoryA(blocked.c_str(), nullptr);
  ASSERT_TRUE(test::WriteWholeFile(blocked + "Korvac", "a file where the folder would go"));
  Open();
  Click(kCustom);
  TypeFolder(blocked + "Korvac\\");
  Click(kInstallNow);
  std::string log;
  for (int i = 0; i < 100 && !Contains(log = InstallLogText(), "installation failed"); ++i) Sleep(100);
  Sleep(500);
  Shot("install-5-failed");
  EXPECT_TRUE(Contains(log, "installation failed: " + std::string(InstallFailureText(
                                InstallFailure::kInstallFolder)))) << log;
  EXPECT_FALSE(PathExists(desktop_link_));
  EXPECT_FALSE(test::RegKeyExists(HKEY_LOCAL_MACHINE, kUninstallKeyPath));
  EXPECT_FALSE(Ended(0));  // the failed step waits for the user
  Click(kInstallNow);      // "关闭"
  EXPECT_TRUE(Ended());
  Sleep(1000);
  EXPECT_FALSE(PathExists(desktop_link_));
  EXPECT_EQ(test::ListFolder(blocked), std::set<std::string>{"Korvac"});
}

// Folders the window refuses to start with, saying so in the folder panel:
// nothing is written, neither there nor beside the installer's current
// folder, and the window stays on its first step.
TEST_F(InstallerWindowE2E, EmptyAndRelativeFoldersAreRefused) {
  const std::string current = root_.path() + "Current\\";
  CreateDirectoryA(current.c_str(), nullptr);
  for (const char* typed : {"", "Relative\\Korvac\\"}) {
    SCOPED_TRACE(typed);
    Open(current);
    Click(kCustom);
    TypeFolder(typed);
    Click(kInstallNow);
    Sleep(1500);
    Shot(*typed ? "install-6-refused-relative" : "install-6-refused-empty");
    EXPECT_TRUE(test::ListFolder(current).empty());
    EXPECT_FALSE(PathExists(desktop_link_));
    EXPECT_TRUE(PanelShown());
    EXPECT_FALSE(Ended(0));
    Xdotool({"key", "Escape"});
    EXPECT_TRUE(Ended());
  }
}

// A folder on a drive with less room than the payload needs: a small tmpfs
// mounted inside the test's folder (Wine asks the filesystem of the folder
// itself). Needs the right to mount, as the crash tests do.
TEST_F(InstallerWindowE2E, AFolderWithoutEnoughSpaceIsRefused) {
  const std::string small = root_.path() + "Small\\";
  ASSERT_TRUE(CreateDirectoryA(small.c_str(), nullptr));
  std::string mount_point = LinuxPath(small);
  ASSERT_FALSE(mount_point.empty());
  if (mount_point.back() == '/') mount_point.pop_back();
  ULARGE_INTEGER before{};
  ASSERT_TRUE(GetDiskFreeSpaceExA(small.c_str(), &before, nullptr, nullptr));
  RunHost({"/usr/bin/mount", "-t", "tmpfs", "-o", "size=2m", "korvac_small", mount_point});
  struct Unmount {
    std::string point;
    ~Unmount() { RunHost({"/usr/bin/umount", point}); }
  } unmount{mount_point};
  ULARGE_INTEGER available{};
  ASSERT_TRUE(GetDiskFreeSpaceExA(small.c_str(), &available, nullptr, nullptr));
  if (available.QuadPart == before.QuadPart) {
    GTEST_SKIP() << "a tmpfs cannot be mounted here (the test needs root, as the crash tests do)";
  }
  ASSERT_LE(available.QuadPart, 2u << 20);

  Open();
  Click(kCustom);
  TypeFolder(small + "Korvac\\");
  Click(kInstallNow);
  Sleep(1500);
  Shot("install-6-refused-space");
  EXPECT_TRUE(test::ListFolder(small).empty());
  EXPECT_FALSE(PathExists(desktop_link_));
  EXPECT_TRUE(PanelShown());
  EXPECT_FALSE(Contains(InstallLogText(), "installing into")) << InstallLogText();
  EXPECT_FALSE(Ended(0));
  Xdotool({"key", "Escape"});
  EXPECT_TRUE(Ended());
}

}  // namespace
}  // namespace korvac
