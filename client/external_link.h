#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvac {

// The front end marks links that belong in the user's own web browser with
// "is_korvac=0" in their query. Returns the address cut just before the
// marker, or nothing when the popup stays in the client. A marker at the
// very start or before the first "?" is part of the path, not the query, and
// does not count. The cut address comes from a page and is not yet fit for
// the shell: see WebAddressForShell.
std::optional<std::string> MarkedForDefaultBrowser(std::string_view utf8_popup_url);

// The address as the shell may be given it to open the default web browser,
// or nothing when it is not a plain web address. Accepted are absolute http
// and https addresses ("scheme://host[:port][/path][?query][#fragment]")
// with a host of letters, digits, "-", "_" and "." or an IPv6 literal, an
// optional port of 1 to 65535, and no user name or password. Every other
// scheme, and every address the shell could read as a file, a program or a
// handler of its own, is refused. The result is rebuilt from its parts:
// scheme and host in lower case, and anything in path, query or fragment
// that is not a URL character (spaces, quotes, controls, non-ASCII bytes) is
// percent-encoded, so nothing can step out of the browser's command line.
// An address longer than kMaxShellAddress once rebuilt is refused too.
constexpr size_t kMaxShellAddress = 8192;
std::optional<std::string> WebAddressForShell(std::string_view utf8_address);

// A refused address as it may go into a log line: at most a few hundred
// characters, with controls, quotes, backslashes and non-ASCII bytes escaped.
std::string AddressForLog(std::string_view utf8_address);

}  // namespace korvac
