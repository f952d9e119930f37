/*
 * Decides which popup addresses go to the system's default browser, and in what form.
 * MarkedForDefaultBrowser finds the marker and returns the text before it. WebAddressForShell
 * accepts only http or https with a plain host and optional port. It lower-cases the scheme and
 * host, and percent-encodes each byte of the rest that is neither a URL character nor an existing
 * escape. AddressForLog makes any address printable for a log line.
 */
#include "client/external_link.h"

#include <algorithm>

namespace korvac {
namespace {

constexpr std::string_view kMarker = "is_korvac=0";
constexpr size_t kMaxLoggedAddress = 300;
constexpr char kHexDigits[] = "0123456789ABCDEF";

bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
char ToLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ToLower(c);
  return out;
}

// The unreserved and reserved characters of a URL: they stand as they are
// in a path, a query or a fragment. None of them means anything to a
// command line ('"', spaces and controls are not among them).
bool IsUrlCharacter(char c) {
  if (IsAlpha(c) || IsDigit(c)) return true;
  switch (c) {
    case '-': case '.': case '_': case '~': case ':': case '/': case '?': case '#':
    case '[': case ']': case '@': case '!': case '$': case '&': case '\'': case '(':
    case ')': case '*': case '+': case ',': case ';': case '=':
      return true;
    default:
      return false;
  }
}

// A registered name ("example.com", "localhost", "127.0.0.1") or an IPv6
// literal in brackets; lower-cased. Anything else is no host the default
// browser should be sent to.
std::optional<std::string> ParseHost(std::string_view host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    const std::string_view inside = host.substr(1, host.size() - 2);
    if (inside.empty()) return std::nullopt;
    for (char c : inside) {
      if (!IsHexDigit(c) && c != ':' && c != '.') return std::nullopt;
    }
    return Lowered(host);
  }
  bool any_alphanumeric = false;
  for (char c : host) {
    if (IsAlpha(c) || IsDigit(c)) {
      any_alphanumeric = true;
    } else if (c != '-' && c != '_' && c != '.') {
      return std::nullopt;
    }
  }
  if (!any_alphanumeric) return std::nullopt;
  return Lowered(host);
}

// 1 to 65535, in at most five digits.
bool IsPort(std::string_view port) {
  if (port.empty() || port.size() > 5) return false;
  unsigned value = 0;
  for (char c : port) {
    if (!IsDigit(c)) return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value >= 1 && value <= 65535;
}

}  // namespace

std::optional<std::string> MarkedForDefaultBrowser(std::string_view utf8_popup_url) {
  const size_t marker = utf8_popup_url.find(kMarker);
  if (marker == std::string_view::npos || marker == 0) return std::nullopt;
  const size_t query = utf8_popup_url.find('?');
  if (query != std::string_view::npos && marker < query) return std::nullopt;
  return std::string(utf8_popup_url.substr(0, marker));
}

std::optional<std::string> WebAddressForShell(std::string_view utf8_address) {
  const size_t colon = utf8_address.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string scheme = Lowered(utf8_address.substr(0, colon));
  if (scheme != "http" && scheme != "https") return std::nullopt;
  std::string_view rest = utf8_address.substr(colon + 1);
  if (rest.substr(0, 2) != "//") return std::nullopt;
  rest.remove_prefix(2);

  const size_t authority_end = rest.find_first_of("/?#");
  const std::string_view authority = rest.substr(0, authority_end);
  rest = authority_end == std::string_view::npos ? std::string_view() : rest.substr(authority_end);
  // The host ends at its closing bracket (IPv6) or at the first colon.
  size_t host_end = std::min(authority.find(':'), authority.size());
  if (!authority.empty() && authority.front() == '[') {
    const size_t bracket = authority.find(']');
    // An unclosed bracket makes the whole authority the host, which ParseHost then refuses, since
    // '[' fails the name check.
    host_end = bracket == std::string_view::npos ? authority.size() : bracket + 1;
  }
  const std::optional<std::string> host = ParseHost(authority.substr(0, host_end));
  if (!host) return std::nullopt;
  const std::string_view after_host = authority.substr(host_end);
  // For "h:8080", after_host is ":8080" and passes. For "u:p@h", the host is "u" and ":p@h" fails
  // as a port.
  if (!after_host.empty() && (after_host.front() != ':' || !IsPort(after_host.substr(1)))) {
    return std::nullopt;  // a user name ("@"), a bad port, or stray characters
  }

  std::string out = scheme + "://" + *host + std::string(after_host);
  for (size_t i = 0; i < rest.size(); ++i) {
    const char c = rest[i];
    // A '%' is kept only when two hex digits follow it inside rest; otherwise it is encoded, so
    // "%zz" becomes "%25zz".
    const bool escape_sequence =
        c == '%' && i + 2 < rest.size() && IsHexDigit(rest[i + 1]) && IsHexDigit(rest[i + 2]);
    if (IsUrlCharacter(c) || escape_sequence) {
      out += c;
    } else {
      // Bytes are encoded, not characters: a two-byte UTF-8 character becomes two escapes, and a
      // space becomes %20.
      const auto byte = static_cast<unsigned char>(c);
      out += '%';
      out += kHexDigits[byte >> 4];
      out += kHexDigits[byte & 0xF];
    }
    // The length is checked after each byte, so an address that would outgrow kMaxShellAddress is
    // refused whole, never cut.
    if (out.size() > kMaxShellAddress) return std::nullopt;
  }
  return out;
}

std::string AddressForLog(std::string_view utf8_address) {
  std::string out;
  for (const char c : utf8_address.substr(0, kMaxLoggedAddress)) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes outside printable ASCII appear as \xHH, as do the quote and backslash that would break
    // the log's quoted text; a tab shows as \x09.
    if (byte >= 0x20 && byte < 0x7F && c != '"' && c != '\\') {
      out += c;
    } else {
      out += "\\x";
      out += kHexDigits[byte >> 4];
      out += kHexDigits[byte & 0xF];
    }
  }
  // The limit counts input bytes, so the output can reach four times that length before the
  // ellipsis.
  if (utf8_address.size() > kMaxLoggedAddress) out += "...";
  return out;
}

}  // namespace korvac
