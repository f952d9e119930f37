/*
 * Tests the error page's exact markup for a plain address. It also tests the escaping of each of
 * the five special characters in both the address and the error text, and the printing of signed
 * codes.
 */
#include "client/error_page.h"

#include <gtest/gtest.h>

namespace korvac {
namespace {

TEST(ErrorPageTest, PlainAddressAndCode) {
  EXPECT_EQ(BuildErrorPage("http://127.0.0.1:9/", "net::ERR_CONNECTION_REFUSED", -102),
            "<html><body bgcolor=\"white\"><h2>Failed to load URL http://127.0.0.1:9/ with error "
            "net::ERR_CONNECTION_REFUSED (-102).</h2></body></html>");
}

TEST(ErrorPageTest, MarkupInTheAddressOrTextStaysText) {
  struct Case {
    const char* url;
    const char* text;
    const char* expected_middle;
  } cases[] = {
      {"http://h/<script>alert(1)</script>", "e",
       "http://h/&lt;script&gt;alert(1)&lt;/script&gt; with error e"},
      {"http://h/?a=1&b=\"x\"", "e", "http://h/?a=1&amp;b=&quot;x&quot; with error e"},
      {"http://h/'", "<b>bold</b>", "http://h/&#39; with error &lt;b&gt;bold&lt;/b&gt;"},
      {"http://h/&amp;", "", "http://h/&amp;amp; with error "},    // no double meaning
      {"http://h/中文", "错误", "http://h/中文 with error 错误"},  // UTF-8 passes unchanged
  };
  for (const Case& c : cases) {
    // Every case uses the same code, so only the escaped middle differs between cases; the
    // expected page is rebuilt around it.
    const std::string page = BuildErrorPage(c.url, c.text, -105);
    EXPECT_EQ(page, std::string("<html><body bgcolor=\"white\"><h2>Failed to load URL ") +
                        c.expected_middle + " (-105).</h2></body></html>");
  }
}

TEST(ErrorPageTest, CodeInSignedDecimal) {
  // The lowest 32-bit int is written as -2147483647 - 1 because the literal 2147483648 does not
  // fit an int. to_string must print it in full.
  EXPECT_NE(BuildErrorPage("u", "t", -2147483647 - 1).find("(-2147483648)"), std::string::npos);
  EXPECT_NE(BuildErrorPage("u", "t", 7).find("(7)"), std::string::npos);
}

}  // namespace
}  // namespace korvac
