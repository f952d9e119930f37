#include "client/product_version.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "client/start_up_paths.h"

namespace korvac {
namespace {

std::wstring BesideTheTest(const wchar_t* name) {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return ModuleDirectoryOf(path) + name;
}

TEST(ProductVersionTest, ReadsTheVersionBlock) {
  struct Case {
    std::wstring path;
    const wchar_t* version;
  } cases[] = {
      {BesideTheTest(L"Korvac.exe"), L"2.0.0.0"},      // the client's own block
      {BesideTheTest(L"no-such-file.exe"), L""},       // missing file
      {BesideTheTest(L""), L""},                       // a folder
      {L"", L""},                                      // no path at all
      {BesideTheTest(L"client_logic_test.exe"), L""},  // a program without a block
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProductVersionOf(c.path), c.version) << c.path;
  }
}

TEST(ProductVersionTest, RunningExecutableWithoutBlockGivesEmptyText) {
  EXPECT_EQ(RunningProductVersion(), L"");
}

}  // namespace
}  // namespace korvac
