#include "installer/registration.h"

#include <gtest/gtest.h>

#include "installer/version_info.h"
#include "tests/support/files.h"

namespace korvac {
namespace {

TEST(Registration, BrowserEmulationMode) {
  struct Case {
    const char* version;
    std::optional<DWORD> mode;
  } cases[] = {
      {"9.11.19041.0", 9000},    {"11.0.9600.0", 11000},
      {"9.11.9600.18376", 9000}, {"11", std::nullopt},  // no dot: nothing is written
      {"", std::nullopt},        {"x.1", 0},            // no digits before the dot
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    EXPECT_EQ(BrowserEmulationMode(c.version), c.mode);
  }
}

TEST(Registration, ProductVersionOfTheBuiltClient) {
  // Korvac.exe of this build tree sits beside the test program.
  EXPECT_EQ(GetProductVersionString(test::BinFolderA() + "Korvac.exe"), "2.0.0.0");

  test::TestFolder temporary;
  const std::string plain = temporary.path() + "plain.exe";
  ASSERT_TRUE(test::WriteWholeFile(plain, "MZ, and no more"));
  EXPECT_EQ(GetProductVersionString(plain), "1.0.0.0");  // no version block
  EXPECT_EQ(GetProductVersionString(temporary.path() + "missing"), "1.0.0.0");
}

}  // namespace
}  // namespace korvac
