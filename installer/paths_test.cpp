#include "installer/paths.h"

#include <gtest/gtest.h>

#include "tests/support/files.h"
#include "tests/support/folder_links.h"

namespace korvac {
namespace {

// "乗" in code page 936 ends with the byte 0x5C, the code of a backslash.
const std::string kTrail5C = "\x81\x5C";

TEST(Paths, EnsureTrailingBackslash) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"", ""},                                       // empty stays empty
      {"D:\\Games", "D:\\Games\\"},                   // appended
      {"D:\\Games\\", "D:\\Games\\"},                 // already there
      {"D:\\Games  ", "D:\\Games\\"},                 // blanks go first
      {"D:\\Games\\  ", "D:\\Games\\"},               // blanks after the backslash
      {"   ", ""},                                    // only blanks
      {"D:\\" + kTrail5C, "D:\\" + kTrail5C + "\\"},  // a trail byte is no backslash
      {"D:\\游戏", "D:\\游戏\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    std::string path = c.in;
    EnsureTrailingBackslash(path);
    EXPECT_EQ(path, c.out);
  }
}

TEST(Paths, StripTrailingBackslash) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {"D:\\Games\\", "D:\\Games"},
      {"D:\\Games\\\\", "D:\\Games\\"},  // only one backslash goes
      {"D:\\Games\\ ", "D:\\Games"},     // blanks first
      {"D:\\Games", "D:\\Games"},
      {"D:\\" + kTrail5C, "D:\\" + kTrail5C},  // the trail byte stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    std::string path = c.in;
    StripTrailingBackslash(path);
    EXPECT_EQ(path, c.out);
  }
}

TEST(Paths, MakeDirectoriesCreatesEveryMissingFolder) {
  test::TestFolder root("D:\\");
  const std::string base = root.path();  // on D:, with its backslash
  struct Case {
    std::string path;
    std::vector<std::string> folders;  // must exist afterwards
  } cases[] = {
      // The documented example, inside the test folder on D:.
      {base + "Games\\Korvac\\", {base + "Games", base + "Games\\Korvac"}},
      // No final backslash: the last component is a folder too.
      {base + "a\\b\\c", {base + "a", base + "a\\b", base + "a\\b\\c"}},
      // Existing folders are passed over.
      {base + "Games\\Korvac\\more\\", {base + "Games\\Korvac\\more"}},
      // Blanks and Chinese names.
      {base + "Program Files\\游戏\\", {base + "Program Files\\游戏"}},
      // A component ending in the 0x5C trail byte is one folder, not two.
      {base + "x" + kTrail5C + "\\y\\", {base + "x" + kTrail5C, base + "x" + kTrail5C + "\\y"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_TRUE(MakeDirectories(c.path));
    for (const std::string& folder : c.folders) EXPECT_TRUE(test::FolderExists(folder)) << folder;
    EXPECT_TRUE(FolderExists(c.path));
  }
  // The trail byte did not split "x乗" into "x\x81" and a child.
  EXPECT_FALSE(test::FolderExists(base + "x\x81"));
}

TEST(Paths, MakeDirectoriesFailsBelowAFile) {
  test::TestFolder root;
  const std::string file = root.path() + "plain.txt";
  ASSERT_TRUE(test::WriteWholeFile(file, ""));
  EXPECT_FALSE(MakeDirectories(file + "\\below\\"));
  EXPECT_FALSE(FolderExists(file));  // a file is not a folder
  EXPECT_TRUE(FolderExists(root.path()));
  EXPECT_FALSE(FolderExists(root.path() + "missing\\"));
}

TEST(Paths, IsSafeEntryName) {
  struct Case {
    const char* name;
    bool safe;
  } cases[] = {
      {"Korvac.exe", true},
      {"locales/", true},
      {"locales/zh-CN.pak", true},
      {"a/b/c.txt", true},
      {"skinui license.txt", true},
      {"..", false},                      // the parent itself
      {"../escaped.txt", false},          // up and out
      {"a/../../escaped.txt", false},     // out further down
      {"a\\..\\..\\escaped.txt", false},  // backslashes separate too
      {"/etc/passwd", false},             // absolute
      {"\\Windows\\evil.dll", false},     // rooted
      {"C:/evil.dll", false},             // drive path
      {"C:evil.dll", false},              // drive-relative
      {"Korvac.exe:stream", false},       // alternate data stream
      {"CON", false},                     // devices, in any case, with extensions
      {"nul.txt", false},
      {"a/com1", false},
      {"lpt9.log", false},
      {"Aux ", false},
      {"CONSOLE.txt", true},  // only the exact device names
      {"com10", true},
      {"a//b", false},     // empty component
      {"./a", false},      // "." components
      {"a/.../b", false},  // dots only: Windows trims them to nothing
      {"", false},
      {"what?.txt", false},  // characters Windows refuses
      {"tab\there", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsSafeEntryName(c.name), c.safe);
  }
  EXPECT_FALSE(IsSafeEntryName(std::string("a\0/../x", 7)));  // embedded NUL
}

}  // namespace
}  // namespace korvac

namespace korvac {
namespace {

TEST(Paths, ParentFolderOf) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"D:\\Games\\Korvac", "D:\\Games"},
      {"D:\\Games\\Korvac\\", "D:\\Games\\Korvac"},  // a final backslash ends an empty name
      {"D:\\Games", "D:"},
      {"Korvac", ""},                              // no backslash
      {"D:\\x" + kTrail5C, "D:"},                  // the trail byte 0x5C is no separator
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(ParentFolderOf(c.in), c.out);
  }
}

TEST(Paths, FindLinkOnPath) {
  test::TestFolder elsewhere;  // removed after the link
  test::TestFolder root("D:\\");
  const std::string base = root.path();
  ASSERT_TRUE(MakeDirectories(base + "plain\\inner\\"));
  ASSERT_TRUE(test::MakeFolderLink(base + "plain\\link", elsewhere.path()));
  struct Case {
    std::string path;
    size_t checked;
    std::string link;  // empty: none
  } cases[] = {
      {base + "plain\\inner\\", 0, ""},                                 // real folders only
      {base + "plain\\link", 0, base + "plain\\link"},                  // the last component
      {base + "plain\\link\\Korvac\\", 0, base + "plain\\link"},        // below the link
      {base + "plain\\link\\Korvac\\", base.size() + 11, ""},           // checked before
      {base + "missing\\link\\", 0, ""},                                // nothing more exists
      {"D:\\", 0, ""},                                                   // the drive root
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(FindLinkOnPath(c.path, c.checked), c.link);
  }
}

}  // namespace
}  // namespace korvac
