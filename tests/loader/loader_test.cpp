/*
 * Checks that Loader.exe, started by a caller, starts Korvac.exe with "ignore-update" no earlier
 * than the moment that caller ends. The probe plays both the caller and Korvac.exe in a scratch
 * folder, and each role leaves a record file of a FILETIME and a text line. The test starts the
 * caller, waits for it to end, then polls for both records and compares their times and the
 * client's command line.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "common/text.h"
#include "common/unique_handle.h"

namespace {

// A scratch folder holding Loader.exe, the probe as Korvac.exe, and the probe
// again as the caller that starts Loader.exe.
class LoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    // The process id in the folder name keeps concurrent test runs from sharing files.
    dir_ = std::string(temp) + "loader_test_" + std::to_string(GetCurrentProcessId()) + "\\";
    CreateDirectoryA(dir_.c_str(), nullptr);
    ASSERT_TRUE(CopyFileA(LOADER_EXE, (dir_ + "Loader.exe").c_str(), FALSE));
    ASSERT_TRUE(CopyFileA(PROBE_EXE, (dir_ + "Korvac.exe").c_str(), FALSE));
    // The probe picks its role by its own file name, so the same binary acts as the client here
    // and as the caller under "caller.exe".
    ASSERT_TRUE(CopyFileA(PROBE_EXE, (dir_ + "caller.exe").c_str(), FALSE));
  }
  void TearDown() override {
    for (const char* f : {"Loader.exe", "Korvac.exe", "caller.exe", "started.txt", "caller_exit.txt"}) {
      DeleteFileA((dir_ + f).c_str());
    }
    RemoveDirectoryA(dir_.c_str());
  }

  // Returns the time stamp of a record file and its text line, waiting for it.
  bool ReadRecord(const char* name, unsigned long long* time, std::string* text) {
    for (int i = 0; i < 300; ++i) {  // 30 s at most
      std::ifstream in(dir_ + name);
      // The number is the FILETIME the probe wrote first, and ignore(1) skips its newline before
      // the text line is read. Until the file exists and starts with a number, the loop retries
      // every 100 ms.
      if (in >> *time) {
        in.ignore(1);
        std::getline(in, *text);
        return true;
      }
      Sleep(100);
    }
    return false;
  }

  std::string dir_;
};

TEST_F(LoaderTest, StartsClientWithIgnoreUpdateOnlyAfterItsCallerHasEnded) {
  const std::string caller = dir_ + "caller.exe";
  // For the caller, argv[1] is the Loader path and argv[2] is 1500, the milliseconds it lingers
  // before recording its exit.
  std::string command_line = "\"" + caller + "\" \"" + dir_ + "Loader.exe\" 1500";
  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION started{};
  ASSERT_TRUE(CreateProcessA(caller.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0,
                             nullptr, nullptr, &startup, &started));
  korvac::UniqueHandle thread(started.hThread);
  korvac::UniqueHandle process(started.hProcess);
  ASSERT_EQ(WaitForSingleObject(process.get(), 30000), WAIT_OBJECT_0);

  unsigned long long caller_left = 0, client_started = 0;
  std::string ignored, client_command_line;
  ASSERT_TRUE(ReadRecord("caller_exit.txt", &caller_left, &ignored));
  // Korvac.exe may start only after the caller has gone, so this record is polled for rather than
  // expected at once.
  ASSERT_TRUE(ReadRecord("started.txt", &client_started, &client_command_line));
  // Both times come from GetSystemTimeAsFileTime in 100 ns units, so an equal value still counts
  // as "after".
  EXPECT_GE(client_started, caller_left) << "the client started while its caller still ran";
  EXPECT_EQ(client_command_line, "\"" + dir_ + "Korvac.exe\" ignore-update");
}

}  // namespace
