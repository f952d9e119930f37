#include "common/text.h"

#include <gtest/gtest.h>

namespace korvac {
namespace {

TEST(Text, RoundTripsThroughEveryEncoding) {
  struct Case {
    const char* utf8;
    const wchar_t* wide;
  } cases[] = {
      {"", L""},                                 // empty stays empty
      {"Korvac.exe", L"Korvac.exe"},             // plain ASCII
      {"卸载Korvaria", L"卸载Korvaria"},          // Chinese, representable in code page 936
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(Utf8ToWide(c.utf8), c.wide);
    EXPECT_EQ(WideToUtf8(c.wide), c.utf8);
    // The test prefix runs with code page 936, as the target systems do.
    EXPECT_EQ(AnsiToWide(WideToAnsi(c.wide)), c.wide);
  }
}

TEST(Text, AnsiIsCodePage936) {
  // "卸载" in GBK.
  EXPECT_EQ(WideToAnsi(L"卸载"), std::string("\xD0\xB6\xD4\xD8"));
}

TEST(Text, InvalidUtf8IsReplacedNotDropped) {
  std::wstring w = Utf8ToWide("a\xFF" "b");
  ASSERT_EQ(w.size(), 3u);
  EXPECT_EQ(w[0], L'a');
  EXPECT_EQ(w[1], L'\xFFFD');
  EXPECT_EQ(w[2], L'b');
}

}  // namespace
}  // namespace korvac
