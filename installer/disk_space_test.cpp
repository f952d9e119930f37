#include "installer/disk_space.h"

#include <gtest/gtest.h>

#include "tests/support/files.h"

namespace korvac {
namespace {

// Archive resources of this test program (installer_test.rc).
constexpr WORD kSmallArchive = 126;
constexpr WORD kEmptyArchive = 200;
constexpr WORD kNoArchive = 999;

// Other programs write to the same disk while the test runs.
constexpr double kFreeSpaceDrift = 256.0 * 1024 * 1024;

TEST(DiskSpace, PayloadSizeIsTheSumOfItsEntries) {
  // hello.txt (16 bytes), the folder sub/ and sub/deep/data.txt (29 bytes
  // times 40,000).
  EXPECT_EQ(PayloadUnpackedSize(nullptr, kSmallArchive), 16u + 29u * 40000u);
  EXPECT_EQ(PayloadUnpackedSize(nullptr, kEmptyArchive), 0u);
  EXPECT_EQ(PayloadUnpackedSize(nullptr, kNoArchive), std::nullopt);
}

TEST(DiskSpace, FreeSpaceOfAFolderThatDoesNotExistYet) {
  test::TestFolder root("D:\\");
  ULARGE_INTEGER expected{};
  ASSERT_TRUE(GetDiskFreeSpaceExA("D:\\", &expected, nullptr, nullptr));
  for (const std::string& folder :
       {root.path(), root.path() + "Korvac\\", root.path() + "a\\b\\c", std::string("D:\\")}) {
    SCOPED_TRACE(folder);
    const std::optional<uint64_t> free = FreeSpaceForUser(folder);
    ASSERT_TRUE(free.has_value());
    EXPECT_NEAR(static_cast<double>(*free), static_cast<double>(expected.QuadPart),
                kFreeSpaceDrift);
  }
  for (const char* nowhere : {"", "Korvac\\", "Q:\\Korvac\\"}) {  // relative, no such drive
    SCOPED_TRACE(nowhere);
    EXPECT_EQ(FreeSpaceForUser(nowhere), std::nullopt);
  }
}

TEST(DiskSpace, EnoughOnlyWhenBothAreKnownAndSuffice) {
  struct Case {
    std::optional<uint64_t> required, available;
    bool enough;
  } cases[] = {
      {100, 100, true},
      {100, 99, false},
      {std::nullopt, 1000, false},  // unknown payload
      {100, std::nullopt, false},   // unknown drive
  };
  for (const Case& c : cases) EXPECT_EQ((DiskSpace{c.required, c.available}.Enough()), c.enough);
}

TEST(DiskSpace, MeasuresTheProgramsOwnPayloadByDefault) {
  const DiskSpace space = MeasureDiskSpace("D:\\Korvac\\");
  EXPECT_EQ(space.required, 16u + 29u * 40000u);  // the test program's resource 126
  EXPECT_TRUE(space.available.has_value());
}

}  // namespace
}  // namespace korvac
