/*
 * Checks GuidText against a fixed GUID whose fields have leading zeros and letters, so padding and
 * lowercase both show, and checks that 100 fresh GUIDs have the right shape.
 */
#include "crash/guid_text.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace korvac {
namespace {

TEST(GuidTextTest, PrintsTheGroupsInLowercaseWithoutBraces) {
  // Data1 0x0A1B2C3D prints as "0a1b2c3d" and Data3 0x0607 keeps its leading zero as "0607".
  const GUID guid = {0x0A1B2C3D, 0x4E5F, 0x0607, {0x80, 0x9A, 0xAB, 0x0C, 0xDE, 0xEF, 0xF0, 0x01}};
  EXPECT_EQ(GuidText(guid), L"0a1b2c3d-4e5f-0607-809a-ab0cdeeff001");
  const GUID zero{};
  EXPECT_EQ(GuidText(zero), L"00000000-0000-0000-0000-000000000000");
}

TEST(GuidTextTest, FreshGuidsAreWellFormedAndDistinct) {
  const std::wregex shape(L"[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");
  std::set<std::wstring> seen;
  for (int i = 0; i < 100; ++i) {
    const std::wstring text = NewGuidText();
    EXPECT_TRUE(std::regex_match(text, shape)) << i;
    seen.insert(text);
  }
  // A set holding 100 entries means no GUID repeated.
  EXPECT_EQ(seen.size(), 100u);
}

}  // namespace
}  // namespace korvac
