#include "client/external_link.h"

#include <gtest/gtest.h>

namespace korvac {
namespace {

TEST(ExternalLinkTest, MarkerInTheQueryHandsTheCutAddressOver) {
  struct Case {
    const wchar_t* url;
    const wchar_t* handed_over;  // nullptr: the popup stays in the client
  } cases[] = {
      {L"http://h/p?id=5&is_korvac=0&x=1", L"http://h/p?id=5&"},  // cut ends in the ampersand
      {L"http://h/p?is_korvac=0", L"http://h/p?"},
      {L"http://h/p?a=1&is_korvac=0", L"http://h/p?a=1&"},
      {L"http://h/is_korvac=0", L"http://h/"},    // no "?" at all counts
      {L"http://h/is_korvac=0/p?id=5", nullptr},  // before the "?": a path
      {L"is_korvac=0?x", nullptr},                // at index 0
      {L"is_korvac=0", nullptr},
      {L"http://h/p?id=5&is_korvac=1", nullptr},
      {L"http://h/p?id=5&IS_KORVAC=0", nullptr},  // case-sensitive
      {L"http://h/p?id=5", nullptr},
      {L"http://h/x?is_korvac=0&then?is_korvac=0", L"http://h/x?"},  // the first marker
      {L"", nullptr},
  };
  for (const Case& c : cases) {
    const std::optional<std::wstring> cut = ExternalBrowserUrl(c.url);
    if (c.handed_over == nullptr) {
      EXPECT_FALSE(cut.has_value()) << c.url;
    } else {
      ASSERT_TRUE(cut.has_value()) << c.url;
      EXPECT_EQ(*cut, c.handed_over);
    }
  }
}

}  // namespace
}  // namespace korvac
