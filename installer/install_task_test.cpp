#include "installer/install_task.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

#include "installer/paths.h"
#include "installer/progress_window.h"
#include "installer/registration.h"
#include "installer/test_folder.h"
#include "installer/test_zip.h"
#include "installer/zip_reader.h"

namespace korvac {
namespace {

// Archive resources of this test program (installer_test.rc).
constexpr WORD kSmallArchive = 126;
constexpr WORD kEmptyArchive = 200;
constexpr WORD kNoArchive = 999;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool IsFile(const std::string& path) {
  const DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}
bool IsFolder(const std::string& path) {
  const DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// 10 + 90 * done / total, kept below 100 during unpacking.
int Expected(uint64_t done, uint64_t total) {
  return static_cast<int>(std::min<uint64_t>(99, 10 + 90 * done / total));
}

class InstallTaskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    task_.Prepare();
    task_.set_install_folder(install_.path());
    task_.set_programs_folder(shell_.path() + "Programs");
    task_.set_desktop_folder(shell_.path() + "Desktop");
    task_.set_temporary_folder(shell_.path());
    CreateDirectoryA((shell_.path() + "Programs").c_str(), nullptr);
    CreateDirectoryA((shell_.path() + "Desktop").c_str(), nullptr);
  }
  void TearDown() override { RegDeleteKeyA(HKEY_LOCAL_MACHINE, kUninstallKeyPath); }

  void RunToEnd(WORD archive) {
    task_.SetArchiveResource(nullptr, archive);
    ASSERT_TRUE(task_.Start(window_.handle()));
    EXPECT_FALSE(task_.Start(window_.handle()));  // started at most once
    ASSERT_EQ(WaitForSingleObject(task_.thread(), 60000), WAIT_OBJECT_0);
  }

  TestFolder install_;
  TestFolder shell_;
  ProgressWindow window_;
  CInstallTask task_;
};

TEST_F(InstallTaskTest, FullRunPostsProgressInOrderAndInstalls) {
  RunToEnd(kSmallArchive);

  // The expected values follow from the archive the task unpacked: the
  // unpacked share after every read of at most kExtractChunk bytes, and
  // once more for the empty read that ends each file.
  ZipReader listing;
  ASSERT_EQ(listing.Open(task_.temporary_archive_path().c_str()), ZipReader::kOk);
  std::vector<uint32_t> file_sizes;
  uint64_t total = 0;
  for (int m = listing.GoToFirstEntry(); m == 0; m = listing.GoToNextEntry()) {
    char name[256];
    uint32_t size = 0;
    ASSERT_EQ(listing.GetCurrentEntryInfo(name, nullptr, &size), 0);
    if (std::string(name).back() != '/') file_sizes.push_back(size);
    total += size;
  }
  ASSERT_GE(file_sizes.size(), 2u);
  std::vector<int> expected = {1, 2, 3, 5, 10};
  uint64_t done = 0;
  for (uint32_t size : file_sizes) {
    for (uint32_t left = size; left > 0;) {
      const uint32_t read = std::min(left, CInstallTask::kExtractChunk);
      done += read;
      left -= read;
      expected.push_back(Expected(done, total));
    }
    expected.push_back(Expected(done, total));
  }
  expected.push_back(100);
  EXPECT_EQ(window_.Percentages(), expected);
  EXPECT_EQ(window_.ErrorReports(), 0);

  EXPECT_EQ(ReadFile(install_.path() + "hello.txt"), "hello, Korvaria\n");
  EXPECT_TRUE(IsFolder(install_.path() + "sub"));
  EXPECT_TRUE(IsFile(install_.path() + "sub\\deep\\data.txt"));  // no folder entry for deep
  EXPECT_TRUE(IsFile(install_.path() + "update\\upgrade.ini"));
  EXPECT_TRUE(IsFile(shell_.path() + "Programs\\Korvaria\\Korvaria.lnk"));
  EXPECT_TRUE(IsFile(shell_.path() + "Programs\\Korvaria\\卸载Korvaria.lnk"));
  EXPECT_TRUE(IsFile(task_.temporary_archive_path()));  // left behind, as the stages do
}

TEST_F(InstallTaskTest, EmptyArchiveGoesFromTenStraightToHundred) {
  RunToEnd(kEmptyArchive);
  EXPECT_EQ(window_.Percentages(), (std::vector<int>{1, 2, 3, 5, 10, 100}));
  EXPECT_EQ(window_.ErrorReports(), 0);
  EXPECT_TRUE(IsFile(install_.path() + "update\\upgrade.ini"));
}

TEST_F(InstallTaskTest, MissingArchiveStopsAfterAnErrorReport) {
  RunToEnd(kNoArchive);
  const auto& messages = window_.Drain();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0], std::make_pair(WPARAM{1}, LPARAM{0}));
  EXPECT_EQ(messages[1], std::make_pair(WPARAM{0}, LPARAM{1}));
  EXPECT_FALSE(IsFolder(install_.path() + "update"));  // no later stage ran
}

// Stage 2 on archives made by the test, run on the test thread.
class ExtractTest : public InstallTaskTest {
 protected:
  bool Extract(const TestZip& zip) {
    const std::string archive = shell_.path() + "archive.zip";
    TestZip::WriteFile(archive, zip.Build());
    task_.set_temporary_archive_path(archive);
    task_.set_notification_window(window_.handle());
    return task_.ExtractArchive();
  }
};

TEST_F(ExtractTest, HostileNamesAreRefusedAndTheRestIsUnpacked) {
  const char* hostile[] = {
      "../escaped.txt", "sub/../../escaped.txt", "..\\escaped.txt",  "/escaped.txt",
      "D:/escaped.txt", "D:escaped.txt",         "hello.txt:stream", "CON",
      "sub/nul.txt",
  };
  TestZip zip;
  for (const char* name : hostile) zip.AddFile(name, "owned");
  zip.AddFile("good.txt", "fine");
  EXPECT_TRUE(Extract(zip));
  EXPECT_EQ(window_.ErrorReports(), static_cast<int>(std::size(hostile)));  // one per refusal
  EXPECT_EQ(ReadFile(install_.path() + "good.txt"), "fine");
  // Nothing reached the parent folder, the drive root or a stream.
  std::string parent = install_.path();
  parent.pop_back();
  parent = parent.substr(0, parent.find_last_of('\\') + 1);
  EXPECT_FALSE(IsFile(parent + "escaped.txt"));
  EXPECT_FALSE(IsFile("D:\\escaped.txt"));
  EXPECT_FALSE(IsFile(install_.path() + "escaped.txt"));
  EXPECT_FALSE(IsFile(install_.path() + "hello.txt"));
  EXPECT_FALSE(IsFolder(install_.path() + "sub"));
}

TEST_F(ExtractTest, CorruptEntryIsAnErrorAndLeavesNoFile) {
  // Larger than one chunk, so that part of it has been written when the
  // CRC-32 turns out wrong at its end.
  const std::string big(CInstallTask::kExtractChunk + 40000, 'k');
  TestZip zip;
  zip.AddFile("first.txt", "before");
  zip.AddFile("spoilt.bin", big).crc ^= 0x1234;
  zip.AddFile("after.txt", "not reached");
  EXPECT_TRUE(Extract(zip));  // the stage result is the close result
  EXPECT_EQ(window_.ErrorReports(), 1);
  EXPECT_EQ(ReadFile(install_.path() + "first.txt"), "before");
  EXPECT_FALSE(IsFile(install_.path() + "spoilt.bin"));  // the partly written file is gone
  EXPECT_FALSE(IsFile(install_.path() + "after.txt"));   // unpacking stopped there
}

TEST_F(ExtractTest, SizeMismatchLeavesNoFile) {
  TestZip zip;
  zip.AddFile("short.bin", std::string(5000, 's')).uncompressed_size += 1;
  EXPECT_TRUE(Extract(zip));
  EXPECT_EQ(window_.ErrorReports(), 1);
  EXPECT_FALSE(IsFile(install_.path() + "short.bin"));
}

TEST_F(ExtractTest, FoldersEmptyFilesAndNestedPaths) {
  TestZip zip;
  zip.AddFolder("locales/");
  zip.AddFolder("a/b/");             // nested folder entry without "a/"
  zip.AddFile("x/y/z.txt", "deep");  // no folder entries at all
  zip.AddFile("empty.txt", "");      // an empty file stays a file
  zip.AddFile("locales/en-US.pak", "pak");
  CreateDirectoryA((install_.path() + "locales").c_str(), nullptr);  // exists already
  EXPECT_TRUE(Extract(zip));
  EXPECT_EQ(window_.ErrorReports(), 0);
  EXPECT_TRUE(IsFolder(install_.path() + "a\\b"));
  EXPECT_EQ(ReadFile(install_.path() + "x\\y\\z.txt"), "deep");
  EXPECT_TRUE(IsFile(install_.path() + "empty.txt"));
  EXPECT_EQ(ReadFile(install_.path() + "empty.txt"), "");
  EXPECT_EQ(ReadFile(install_.path() + "locales\\en-US.pak"), "pak");
}

TEST_F(ExtractTest, SecondRunRewritesArchiveFilesAndKeepsOthers) {
  TestZip zip;
  zip.AddFile("Korvac.exe", "new client");
  TestZip::WriteFile(install_.path() + "Korvac.exe", "old client, longer than the new one");
  TestZip::WriteFile(install_.path() + "mine.txt", "user file");
  EXPECT_TRUE(Extract(zip));
  EXPECT_EQ(ReadFile(install_.path() + "Korvac.exe"), "new client");
  EXPECT_EQ(ReadFile(install_.path() + "mine.txt"), "user file");
}

TEST_F(ExtractTest, LockedTargetIsSkippedAndTheRestInstalled) {
  TestZip zip;
  zip.AddFile("Korvac.exe", "new client");
  zip.AddFile("after.txt", "after");
  const std::string locked = install_.path() + "Korvac.exe";
  TestZip::WriteFile(locked, "running client");
  HANDLE hold = CreateFileA(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(hold, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(Extract(zip));
  CloseHandle(hold);
  EXPECT_EQ(window_.ErrorReports(), 0);  // skipped silently
  EXPECT_EQ(ReadFile(locked), "running client");
  EXPECT_EQ(ReadFile(install_.path() + "after.txt"), "after");
}

TEST_F(ExtractTest, UnreadableArchiveFailsWithoutReport) {
  TestZip zip;
  zip.AddFile("a.txt", "a");
  const std::string whole = zip.Build();
  const std::string archive = shell_.path() + "cut.zip";
  TestZip::WriteFile(archive, whole.substr(0, whole.size() - 5));  // truncated
  task_.set_temporary_archive_path(archive);
  task_.set_notification_window(window_.handle());
  EXPECT_FALSE(task_.ExtractArchive());
  EXPECT_TRUE(window_.Drain().empty());
  EXPECT_FALSE(IsFile(install_.path() + "a.txt"));
}

}  // namespace
}  // namespace korvac
