#include "client/external_link.h"

#include <gtest/gtest.h>

#include "fuzz/regression_inputs.h"

namespace korvac {
namespace {

TEST(ExternalLinkTest, MarkerInTheQueryGivesTheAddressCutBeforeIt) {
  struct Case {
    const char* url;
    const char* cut;  // nullptr: the popup stays in the client
  } cases[] = {
      {"http://h/p?id=5&is_korvac=0&x=1", "http://h/p?id=5&"},  // cut ends in the ampersand
      {"http://h/p?is_korvac=0", "http://h/p?"},
      {"http://h/p?a=1&is_korvac=0", "http://h/p?a=1&"},
      {"http://h/is_korvac=0", "http://h/"},    // no "?" at all counts
      {"http://h/is_korvac=0/p?id=5", nullptr},  // before the "?": a path
      {"is_korvac=0?x", nullptr},                // at index 0
      {"is_korvac=0", nullptr},
      {"http://h/p?id=5&is_korvac=1", nullptr},
      {"http://h/p?id=5&IS_KORVAC=0", nullptr},  // case-sensitive
      {"http://h/p?id=5", nullptr},
      {"http://h/x?is_korvac=0&then?is_korvac=0", "http://h/x?"},  // the first marker
      {"c:/x.exeis_korvac=0", "c:/x.exe"},  // whether it may leave is decided apart
      {"", nullptr},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> cut = MarkedForDefaultBrowser(c.url);
    if (c.cut == nullptr) {
      EXPECT_FALSE(cut.has_value()) << c.url;
    } else {
      ASSERT_TRUE(cut.has_value()) << c.url;
      EXPECT_EQ(*cut, c.cut);
    }
  }
}

TEST(ExternalLinkTest, OnlyPlainWebAddressesReachTheShell) {
  struct Case {
    const char* address;
    const char* for_shell;  // nullptr: refused
  } cases[] = {
      // Web addresses go as they are, or rebuilt to the same meaning.
      {"http://korvaria.halvorn.cn/popup.html?id=5&", "http://korvaria.halvorn.cn/popup.html?id=5&"},
      {"https://h/", "https://h/"},
      {"https://h", "https://h"},
      {"http://h?q", "http://h?q"},
      {"http://h#top", "http://h#top"},
      {"HTTPS://Example.COM/Path?Q=A", "https://example.com/Path?Q=A"},  // path keeps its case
      {"http://127.0.0.1:8080/x", "http://127.0.0.1:8080/x"},
      {"http://[::1]:443/x", "http://[::1]:443/x"},
      {"http://my_host-1.example/", "http://my_host-1.example/"},
      {"http://h/a%20b?c=%E4%B8%AD", "http://h/a%20b?c=%E4%B8%AD"},  // escapes stay
      // What could split a command line or is no URL character is escaped.
      {"http://h/\" --renderer-cmd-prefix=calc \"", "http://h/%22%20--renderer-cmd-prefix=calc%20%22"},
      {"http://h/a\tb\r\nc", "http://h/a%09b%0D%0Ac"},
      {"http://h/a\\b^c|d`e{f}<g>", "http://h/a%5Cb%5Ec%7Cd%60e%7Bf%7D%3Cg%3E"},
      {"http://h/\xE4\xB8\xAD", "http://h/%E4%B8%AD"},
      {"http://h/100%", "http://h/100%25"},  // a lone "%" is no escape
      {"http://h/%zz", "http://h/%25zz"},
      // Programs, files and handlers of the system.
      {"c:/korvac-hostile.exe", nullptr},
      {"C:\\Windows\\System32\\calc.exe", nullptr},
      {"z:/usr/bin/xterm", nullptr},
      {"\\\\server\\share\\x.exe", nullptr},
      {"file:///c:/x.exe", nullptr},
      {"search-ms:query=x&", nullptr},
      {"ms-settings:privacy?", nullptr},
      {"javascript:alert(1)", nullptr},
      {"mailto:a@b", nullptr},
      {"httpx://h/", nullptr},
      {"x-http://h/", nullptr},
      {" http://h/", nullptr},  // nothing before the scheme
      // Web schemes without a proper host.
      {"http:c:/x.exe", nullptr},
      {"http:/h/", nullptr},
      {"http:\\\\h\\", nullptr},
      {"http://", nullptr},
      {"http:///x", nullptr},
      {"http://./x", nullptr},
      {"http://h\\x/", nullptr},
      {"http://h x/", nullptr},
      {"http://h\"/", nullptr},
      {"http://%68/", nullptr},
      {"http://user:secret@h/", nullptr},  // credentials
      {"http://h@evil/", nullptr},
      {"http://h:0/", nullptr},  // ports
      {"http://h:65536/", nullptr},
      {"http://h:/", nullptr},
      {"http://h:8o/", nullptr},
      {"http://[]/", nullptr},
      {"http://[::1/", nullptr},
      {"http://[::1]x/", nullptr},
      {"http://[::g]/", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> for_shell = WebAddressForShell(c.address);
    if (c.for_shell == nullptr) {
      EXPECT_FALSE(for_shell.has_value()) << c.address << " gave " << *for_shell;
    } else {
      ASSERT_TRUE(for_shell.has_value()) << c.address;
      EXPECT_EQ(*for_shell, c.for_shell);
    }
  }
}

TEST(ExternalLinkTest, OverlongAddressesAreRefused) {
  const std::string head = "https://h/";
  EXPECT_TRUE(WebAddressForShell(head + std::string(kMaxShellAddress - head.size(), 'a')));
  EXPECT_FALSE(WebAddressForShell(head + std::string(kMaxShellAddress - head.size() + 1, 'a')));
  // The limit holds for the address as rebuilt: three characters per escape.
  EXPECT_FALSE(WebAddressForShell(head + std::string(kMaxShellAddress / 3, ' ')));
}

TEST(ExternalLinkTest, RefusedAddressesGoIntoTheLogEscapedAndShort) {
  EXPECT_EQ(AddressForLog("c:/x.exe"), "c:/x.exe");
  EXPECT_EQ(AddressForLog("a\nb\"c\\d\xE4"), "a\\x0Ab\\x22c\\x5Cd\\xE4");
  const std::string logged = AddressForLog(std::string(100000, 'x'));
  EXPECT_LT(logged.size(), 400u);
  EXPECT_EQ(logged.substr(logged.size() - 3), "...");
}

TEST(ExternalLinkTest, FuzzRegressionsAreHandled) {
  for (const std::string& input : korvac_fuzz::RegressionInputs("external_link")) {
    if (const std::optional<std::string> marked = MarkedForDefaultBrowser(input)) {
      WebAddressForShell(*marked);
      AddressForLog(*marked);
    }
    WebAddressForShell(input);
  }
}

}  // namespace
}  // namespace korvac
