/*
 * Tests the install-drive choice against a table-driven probe, then the default root inside the
 * test prefix. Also tests reading the process id, and reading the silent-install settings from a
 * command line and the INSTALLPATH and CALLPROCESSID variables. Each case restores the environment
 * it changed.
 */
#include "installer/install_root.h"

#include <gtest/gtest.h>

#include <map>

#include "installer/install_settings.h"

namespace korvac {
namespace {

// Drives as a table: type, and the bus type (-1: the query fails).
class TableProbe : public DriveProbe {
 public:
  struct Drive {
    UINT type;
    int bus;
  };
  explicit TableProbe(std::map<std::string, Drive> drives) : drives_(std::move(drives)) {}
  // at() throws for a root that is not in the table, so every case must list each root the
  // selection reaches.
  UINT DriveType(const std::string& root) override { return drives_.at(root).type; }
  bool QueryBusType(const std::string& root, int* bus) override {
    // Each root is recorded before the answer, so the test can check which drives the selection
    // opened.
    queried_.push_back(root);
    if (drives_.at(root).bus < 0) return false;
    *bus = drives_.at(root).bus;
    return true;
  }
  std::vector<std::string> queried_;

 private:
  std::map<std::string, Drive> drives_;
};

// kFails is any negative bus value, which makes QueryBusType return false.
constexpr int kSata = 11, kUsb = 7, kNvme = 17, kFails = -1;

TEST(InstallRoot, SelectInstallDrive) {
  struct Case {
    const char* what;
    std::vector<std::string> roots;
    std::map<std::string, TableProbe::Drive> drives;
    std::string selected;
  } cases[] = {
      {"only the system drive", {"C:\\"}, {{"C:\\", {DRIVE_FIXED, kSata}}}, ""},
      {"second fixed drive",
       {"C:\\", "D:\\"},
       {{"C:\\", {DRIVE_FIXED, kSata}}, {"D:\\", {DRIVE_FIXED, kSata}}},
       "D:\\"},
      {"USB disk passed over for the next",
       {"C:\\", "D:\\", "E:\\"},
       {{"C:\\", {DRIVE_FIXED, kSata}},
        {"D:\\", {DRIVE_FIXED, kUsb}},
        {"E:\\", {DRIVE_FIXED, kNvme}}},
       "E:\\"},
      {"only a USB disk",
       {"C:\\", "D:\\"},
       {{"C:\\", {DRIVE_FIXED, kSata}}, {"D:\\", {DRIVE_FIXED, kUsb}}},
       ""},
      {"unreadable descriptor selects",
       {"C:\\", "D:\\", "E:\\"},
       {{"C:\\", {DRIVE_FIXED, kSata}},
        {"D:\\", {DRIVE_FIXED, kFails}},
        {"E:\\", {DRIVE_FIXED, kSata}}},
       "D:\\"},
      {"removable, network, optical never",
       {"C:\\", "D:\\", "E:\\", "F:\\", "Z:\\"},
       {{"C:\\", {DRIVE_FIXED, kSata}},
        {"D:\\", {DRIVE_REMOVABLE, kSata}},
        {"E:\\", {DRIVE_CDROM, kSata}},
        {"F:\\", {DRIVE_REMOTE, kFails}},
        {"Z:\\", {DRIVE_FIXED, kSata}}},
       "Z:\\"},
      {"system drive is not first",
       {"A:\\", "C:\\"},
       {{"A:\\", {DRIVE_REMOVABLE, kUsb}}, {"C:\\", {DRIVE_FIXED, kSata}}},
       ""},
  };
  // SelectInstallDrive stops at the first selected drive, so later drives in a case need no query.
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    TableProbe probe(c.drives);
    // The system drive is 'C' in every case, so in the "system drive is not first" case A: is
    // skipped as removable and C: as the system drive, which leaves nothing selected.
    EXPECT_EQ(SelectInstallDrive(c.roots, 'C', probe), c.selected);
    // The system drive and non-fixed drives are never opened.
    for (const std::string& root : probe.queried_) {
      // Drives outside the table, such as F: with its failing query, could only show up here if a
      // non-fixed drive had been queried.
      EXPECT_NE(root[0], 'C');
      EXPECT_EQ(c.drives.at(root).type, static_cast<UINT>(DRIVE_FIXED));
    }
  }
}

TEST(InstallRoot, TestPrefixDefaultsToProgramFilesOnD) {
  // The test prefix has C: as system drive, a fixed D: and Z: as a network
  // drive, so the scan lands on D:.
  std::string path = "left over";
  // The starting text must be replaced completely, not appended to.
  FindDefaultInstallRoot(path);
  EXPECT_EQ(path, "D:\\Program Files");
}

TEST(InstallSettings, ParseProcessId) {
  struct Case {
    const char* text;
    DWORD id;
  } cases[] = {
      {"1234", 1234}, {"  42", 42}, {"+7", 7},           {"12abc", 12}, {"abc", 0},
      {"", 0},        {"0", 0},     {"-1", 0xFFFFFFFFu},  // no process has it: the wait is skipped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseProcessId(c.text), c.id);
  }
}

// Sets both variables for one case; a null value leaves a variable unset. The destructor removes
// them, so no case sees the values of the one before.
class EnvironmentGuard {
 public:
  EnvironmentGuard(const char* path, const char* pid) {
    SetEnvironmentVariableA("INSTALLPATH", path);
    SetEnvironmentVariableA("CALLPROCESSID", pid);
  }
  ~EnvironmentGuard() {
    SetEnvironmentVariableA("INSTALLPATH", nullptr);
    SetEnvironmentVariableA("CALLPROCESSID", nullptr);
  }
};

TEST(InstallSettings, ReadInstallSettings) {
  // 3 + 257 = 260 characters, one more than the 259 that "longest" shows still fits.
  const std::string too_long = "D:\\" + std::string(257, 'x');        // 260 characters
  // 3 + 255 + 1 = 259 characters, kept unchanged including its backslash.
  const std::string longest = "D:\\" + std::string(255, 'x') + "\\";  // 259 characters
  struct Case {
    const char* what;
    const char* command_line;
    const char* path;  // null: unset
    const char* pid;
    bool silent;
    std::string folder;
    DWORD id;
  } cases[] = {
      {"silent with both", "Korvacinstall.exe silence", "D:\\Games\\Korvac\\", "4321", true,
       "D:\\Games\\Korvac\\", 4321},
      {"word inside a longer word", "Korvacinstall.exe /silenced", "D:\\K\\", nullptr, true,
       "D:\\K\\", 0},
      {"word in the program path", "\"C:\\silence\\Korvacinstall.exe\"", "D:\\K\\", nullptr, true,
       "D:\\K\\", 0},
      {"capitals are not the word", "Korvacinstall.exe SILENCE", "D:\\K\\", "12", false, "", 0},
      {"interactive ignores the environment", "Korvacinstall.exe", "D:\\K\\", "12", false, "", 0},
      {"unset path: the default", "x silence", nullptr, "abc", true, "D:\\Program Files\\Korvac\\",
       0},
      {"path used unchanged", "x silence", "D:\\NoSlash", "0", true, "D:\\NoSlash", 0},
      {"path too long: the default", "x silence", too_long.c_str(), nullptr, true,
       "D:\\Program Files\\Korvac\\", 0},
      {"longest path that fits", "x silence", longest.c_str(), nullptr, true, longest, 0},
      {"pid too long is not read", "x silence", "D:\\K\\", "123456789012345678901234567890", true,
       "D:\\K\\", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The guard lives inside the loop, so the variables are reset before the next case.
    EnvironmentGuard environment(c.path, c.pid);
    // The cases show that silence is the lowercase word anywhere in the command line, even inside
    // the program path. Without it, the folder and the process id stay empty and zero.
    const InstallSettings settings = ReadInstallSettings(c.command_line);
    EXPECT_EQ(settings.silent, c.silent);
    // An unset or too long INSTALLPATH falls back to the prefix's default, "D:\Program
    // Files\Korvac\".
    EXPECT_EQ(settings.silent_install_folder, c.folder);
    // A process id too long to read gives 0, the same as an unset one.
    EXPECT_EQ(settings.calling_process_id, c.id);
  }
}

}  // namespace
}  // namespace korvac
