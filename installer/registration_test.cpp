#include "installer/registration.h"

#include <gtest/gtest.h>

#include "installer/test_folder.h"
#include "installer/version_info.h"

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

TEST(Registration, UrlInfoAboutIsTwentyOneCharacters) {
  EXPECT_EQ(std::string(kUrlInfoAbout).size(), 21u);
}

TEST(Registration, ProductVersionOfTheBuiltClient) {
  // Korvac.exe of this build tree sits beside the test program.
  char self[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string folder(self);
  folder.resize(folder.find_last_of('\\') + 1);
  EXPECT_EQ(GetProductVersionString(folder + "Korvac.exe"), "2.0.0.0");

  TestFolder temporary;
  const std::string plain = temporary.path() + "plain.exe";
  CloseHandle(CreateFileA(plain.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
  EXPECT_EQ(GetProductVersionString(plain), "1.0.0.0");  // no version block
  EXPECT_EQ(GetProductVersionString(temporary.path() + "missing"), "1.0.0.0");
}

}  // namespace
}  // namespace korvac
