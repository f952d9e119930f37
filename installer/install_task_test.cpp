#include "installer/install_task.h"

#include <gtest/gtest.h>

#include <iterator>
#include <set>

#include "installer/install_log.h"
#include "installer/paths.h"
#include "installer/registration.h"
#include "tests/support/folder_links.h"
#include "tests/support/files.h"
#include "tests/support/message_recorder.h"
#include "tests/support/registry.h"
#include "tests/support/test_zip.h"

namespace korvac {
namespace {

// Archive resources of this test program (installer_test.rc).
constexpr WORD kSmallArchive = 126;
constexpr WORD kEmptyArchive = 200;
constexpr WORD kNoArchive = 999;

using test::FileExists;
using test::FolderExists;
using test::TestFolder;
using test::TestZip;

std::string ReadFile(const std::string& path) {
  return test::ReadWholeFile(path).value_or(std::string());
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
  test::MessageRecorder window_{WM_INSTALL_PROGRESS};
  CInstallTask task_;
};

TEST_F(InstallTaskTest, FullRunPostsProgressInOrderAndInstalls) {
  RunToEnd(kSmallArchive);

  // The archive holds hello.txt (16 bytes) and sub/deep/data.txt
  // (1,160,000 bytes); progress is 10 + 90 * unpacked / 1,160,016 after
  // every read of at most one chunk (1 MiB) and after each file's final
  // empty read, kept below 100 until the registration is done.
  ASSERT_EQ(CInstallTask::kExtractChunk, 1048576u);
  const std::vector<int> expected = {
      1, 2, 3, 5, 10,  // stages 1 and 2 up to the listing
      10, 10,          // hello.txt: 16 bytes, then its end
      91,              // data.txt: the first chunk, 1,048,592 bytes unpacked in all
      99, 99,          // the rest of it (100 % held back), then its end
      100,             // registered
  };
  EXPECT_EQ(window_.Percentages(), expected);
  EXPECT_EQ(window_.ErrorReports(), 0);

  EXPECT_EQ(ReadFile(install_.path() + "hello.txt"), "hello, Korvaria\n");
  EXPECT_TRUE(FolderExists(install_.path() + "sub"));
  EXPECT_TRUE(FileExists(install_.path() + "sub\\deep\\data.txt"));  // no folder entry for deep
  EXPECT_TRUE(FileExists(install_.path() + "update\\upgrade.ini"));
  EXPECT_TRUE(FileExists(shell_.path() + "Programs\\Korvaria\\Korvaria.lnk"));
  EXPECT_TRUE(FileExists(shell_.path() + "Programs\\Korvaria\\卸载Korvaria.lnk"));
  EXPECT_EQ(task_.failure(), InstallFailure::kNone);
  EXPECT_FALSE(task_.temporary_archive_path().empty());
  EXPECT_FALSE(test::PathExists(task_.temporary_archive_path()));  // removed at the end
}

TEST_F(InstallTaskTest, EmptyArchiveGoesFromTenStraightToHundred) {
  RunToEnd(kEmptyArchive);
  EXPECT_EQ(window_.Percentages(), (std::vector<int>{1, 2, 3, 5, 10, 100}));
  EXPECT_EQ(window_.ErrorReports(), 0);
  EXPECT_TRUE(FileExists(install_.path() + "update\\upgrade.ini"));
}

TEST_F(InstallTaskTest, MissingArchiveStopsAfterAnErrorReport) {
  RunToEnd(kNoArchive);
  const auto& messages = window_.Drain();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0], std::make_pair(WPARAM{1}, LPARAM{0}));
  EXPECT_EQ(messages[1], std::make_pair(WPARAM{0}, LPARAM{1}));
  EXPECT_FALSE(FolderExists(install_.path() + "update"));  // no later stage ran
  EXPECT_EQ(task_.failure(), InstallFailure::kArchiveMissing);
}

TEST_F(InstallTaskTest, FailedRegistrationReportsAnErrorInsteadOfHundred) {
  // The start menu lies below a file: no shortcut can be saved there.
  ASSERT_TRUE(test::WriteWholeFile(shell_.path() + "file", "not a folder"));
  task_.set_programs_folder(shell_.path() + "file\\Programs");
  RunToEnd(kSmallArchive);
  const std::vector<int> percentages = window_.Percentages();
  ASSERT_FALSE(percentages.empty());
  EXPECT_EQ(percentages.back(), 99);  // unpacked, never 100
  EXPECT_EQ(window_.Drain().back(), std::make_pair(WPARAM{0}, LPARAM{1}));
  EXPECT_EQ(task_.failure(), InstallFailure::kRegistration);
  EXPECT_EQ(ReadFile(install_.path() + "hello.txt"), "hello, Korvaria\n");  // files stay
  EXPECT_FALSE(test::PathExists(task_.temporary_archive_path()));
}

// A file holds the install folder's name: the folder is the reason kept,
// not the registration that would fail after it, and nothing is registered
// for an installation that has no files.
TEST_F(InstallTaskTest, InstallFolderThatCannotBeMadeIsTheReasonAndNothingIsRegistered) {
  ASSERT_TRUE(test::WriteWholeFile(install_.path() + "Korvac", "not a folder"));
  task_.set_install_folder(install_.path() + "Korvac\\");
  RunToEnd(kSmallArchive);
  EXPECT_EQ(task_.failure(), InstallFailure::kInstallFolder);
  EXPECT_EQ(window_.Percentages(), (std::vector<int>{1, 2, 3, 5, 10}));
  EXPECT_EQ(window_.ErrorReports(), 1);
  EXPECT_FALSE(FolderExists(shell_.path() + "Programs\\Korvaria"));
  EXPECT_FALSE(test::RegKeyExists(HKEY_LOCAL_MACHINE, kUninstallKeyPath));
  EXPECT_FALSE(test::PathExists(task_.temporary_archive_path()));
}

TEST_F(InstallTaskTest, TemporaryArchiveThatCannotBeMadeStopsTheInstallation) {
  task_.set_temporary_folder(shell_.path() + "missing\\");
  RunToEnd(kSmallArchive);
  EXPECT_EQ(window_.Percentages(), (std::vector<int>{1, 2}));
  EXPECT_EQ(window_.ErrorReports(), 1);
  EXPECT_EQ(task_.failure(), InstallFailure::kTemporaryArchive);
  EXPECT_FALSE(FileExists(install_.path() + "hello.txt"));
}

TEST(WriteWholeFile, ShortWriteIsAFailure) {
  const std::string data(256 * 1024, 'k');
  // The host's /dev/full takes no byte: every write fails as on a full disk.
  EXPECT_FALSE(WriteWholeFile("Z:\\dev\\full", data.data(), data.size()));
  TestFolder folder;
  EXPECT_TRUE(WriteWholeFile(folder.path() + "whole", data.data(), data.size()));
  EXPECT_EQ(ReadFile(folder.path() + "whole"), data);
  EXPECT_FALSE(WriteWholeFile(folder.path() + "missing\\whole", data.data(), data.size()));
}

TEST_F(InstallTaskTest, LogTellsEveryStageAndTheOutcome) {
  InstallLog log;
  ASSERT_TRUE(log.Open(shell_.path() + InstallLog::kFileName));
  task_.set_log(&log);
  RunToEnd(kSmallArchive);
  ASSERT_TRUE(task_.CreateDesktopShortcut());
  const std::string text = ReadFile(log.path());
  for (const char* expected : {"installing into ", "stage 1", "stage 2", "3 entries",
                               "stage 3", "uninstall entry written", "temporary archive ",
                               "installation complete", "desktop shortcut "}) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected << " in\n" << text;
  }
}

TEST_F(InstallTaskTest, LogThatCannotBeWrittenNeverStopsTheInstallation) {
  InstallLog log;
  EXPECT_FALSE(log.Open(shell_.path() + "missing\\" + InstallLog::kFileName));
  task_.set_log(&log);
  RunToEnd(kSmallArchive);
  EXPECT_EQ(task_.failure(), InstallFailure::kNone);
  EXPECT_EQ(window_.Percentages().back(), 100);
}

// Stage 2 on archives made by the test, run on the test thread.
class ExtractTest : public InstallTaskTest {
 protected:
  bool Extract(const TestZip& zip) {
    const std::string archive = shell_.path() + "archive.zip";
    EXPECT_TRUE(test::WriteWholeFile(archive, zip.Build()));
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
  EXPECT_FALSE(FileExists(parent + "escaped.txt"));
  EXPECT_FALSE(FileExists("D:\\escaped.txt"));
  EXPECT_FALSE(FileExists(install_.path() + "escaped.txt"));
  EXPECT_FALSE(FileExists(install_.path() + "hello.txt"));
  EXPECT_FALSE(FolderExists(install_.path() + "sub"));
}

// The installer runs as administrator: a junction or symbolic link on the
// way to a target would send its writes wherever the link points.
TEST(ExtractThroughLinks, NothingIsWrittenThroughALink) {
  struct Case {
    const char* what;
    const char* install;  // below the test folder; "link" is the link
    const char* link;     // where the link is made, below the test folder
  } cases[] = {
      {"install folder is a link", "link\\", "link"},
      {"install folder lies below a link", "link\\Korvac\\", "link"},
      {"a folder of the archive is a link", "Korvac\\", "Korvac\\sub"},
      {"the update folder is a link", "Korvac\\", "Korvac\\update"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestFolder elsewhere;  // what the link points to, removed after the link
    TestFolder root;
    const std::string install = root.path() + c.install;
    const std::string link = root.path() + c.link;
    MakeDirectories(ParentFolderOf(link) + "\\");
    ASSERT_TRUE(test::MakeFolderLink(link, elsewhere.path()));
    TestZip zip;
    zip.AddFile("good.txt", "fine");
    zip.AddFile("sub/data.txt", "data");
    const std::string archive = root.path() + "archive.zip";
    ASSERT_TRUE(test::WriteWholeFile(archive, zip.Build()));

    test::MessageRecorder window(WM_INSTALL_PROGRESS);
    InstallLog log;
    ASSERT_TRUE(log.Open(root.path() + "install.log"));
    CInstallTask task;
    task.set_install_folder(install);
    task.set_temporary_archive_path(archive);
    task.set_notification_window(window.handle());
    task.set_log(&log);
    EXPECT_FALSE(task.ExtractArchive());  // the registration must not follow
    EXPECT_EQ(task.failure(), InstallFailure::kLinkInInstallPath);
    EXPECT_GE(window.ErrorReports(), 1);
    EXPECT_EQ(test::ListFolder(elsewhere.path()), std::set<std::string>{});
    EXPECT_FALSE(FileExists(install + "good.txt"));  // refused before anything is written
    std::string named = link;
    EXPECT_NE(ReadFile(log.path()).find("refused: " + named + " is a junction or symbolic link"),
              std::string::npos)
        << ReadFile(log.path());
  }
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
  EXPECT_FALSE(FileExists(install_.path() + "spoilt.bin"));  // the partly written file is gone
  EXPECT_FALSE(FileExists(install_.path() + "after.txt"));   // unpacking stopped there
}

TEST_F(ExtractTest, SizeMismatchLeavesNoFile) {
  TestZip zip;
  zip.AddFile("short.bin", std::string(5000, 's')).uncompressed_size += 1;
  EXPECT_TRUE(Extract(zip));
  EXPECT_EQ(window_.ErrorReports(), 1);
  EXPECT_FALSE(FileExists(install_.path() + "short.bin"));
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
  EXPECT_TRUE(FolderExists(install_.path() + "a\\b"));
  EXPECT_EQ(ReadFile(install_.path() + "x\\y\\z.txt"), "deep");
  EXPECT_TRUE(FileExists(install_.path() + "empty.txt"));
  EXPECT_EQ(ReadFile(install_.path() + "empty.txt"), "");
  EXPECT_EQ(ReadFile(install_.path() + "locales\\en-US.pak"), "pak");
}

TEST_F(ExtractTest, SecondRunRewritesArchiveFilesAndKeepsOthers) {
  TestZip zip;
  zip.AddFile("Korvac.exe", "new client");
  ASSERT_TRUE(test::WriteWholeFile(install_.path() + "Korvac.exe", "old client, longer than the new one"));
  ASSERT_TRUE(test::WriteWholeFile(install_.path() + "mine.txt", "user file"));
  EXPECT_TRUE(Extract(zip));
  EXPECT_EQ(ReadFile(install_.path() + "Korvac.exe"), "new client");
  EXPECT_EQ(ReadFile(install_.path() + "mine.txt"), "user file");
}

TEST_F(ExtractTest, LockedTargetIsSkippedAndTheRestInstalled) {
  TestZip zip;
  zip.AddFile("Korvac.exe", "new client");
  zip.AddFile("after.txt", "after");
  const std::string locked = install_.path() + "Korvac.exe";
  ASSERT_TRUE(test::WriteWholeFile(locked, "running client"));
  UniqueFileHandle hold(
      CreateFileA(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(hold);
  EXPECT_TRUE(Extract(zip));
  hold.reset();
  EXPECT_EQ(window_.ErrorReports(), 0);  // skipped silently
  EXPECT_EQ(ReadFile(locked), "running client");
  EXPECT_EQ(ReadFile(install_.path() + "after.txt"), "after");
}

TEST_F(ExtractTest, UnreadableArchiveFailsWithoutReport) {
  TestZip zip;
  zip.AddFile("a.txt", "a");
  const std::string whole = zip.Build();
  const std::string archive = shell_.path() + "cut.zip";
  ASSERT_TRUE(test::WriteWholeFile(archive, whole.substr(0, whole.size() - 5)));  // truncated
  task_.set_temporary_archive_path(archive);
  task_.set_notification_window(window_.handle());
  EXPECT_FALSE(task_.ExtractArchive());
  EXPECT_TRUE(window_.Drain().empty());
  EXPECT_FALSE(FileExists(install_.path() + "a.txt"));
}

}  // namespace
}  // namespace korvac
