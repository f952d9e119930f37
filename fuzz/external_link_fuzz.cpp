// Popup addresses that may leave for the default web browser: the marker's
// cut, the address the shell is given, and the form a refused one takes in
// the log. Whatever the page wrote, the shell gets only a plain web address
// that no command line can split, or nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "client/external_link.h"

namespace {

void CheckShellAddress(const std::string& address) {
  if (address.rfind("http://", 0) != 0 && address.rfind("https://", 0) != 0) std::abort();
  if (address.size() > korvac::kMaxShellAddress) std::abort();
  for (const char c : address) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte >= 0x7F || c == '"' || c == '\\' || c == '<' || c == '>' ||
        c == '^' || c == '|' || c == '`') {
      std::abort();
    }
  }
  // Already in its final form: a second pass changes nothing.
  const std::optional<std::string> again = korvac::WebAddressForShell(address);
  if (!again || *again != address) std::abort();
}

void CheckLogText(const std::string& text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7F) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view url(reinterpret_cast<const char*>(data), size);
  // The whole input as an address, as well as the cut the client makes: most
  // inputs carry no marker.
  if (const std::optional<std::string> web = korvac::WebAddressForShell(url)) {
    CheckShellAddress(*web);
  }
  if (const std::optional<std::string> marked = korvac::MarkedForDefaultBrowser(url)) {
    if (marked->empty() || marked->size() >= url.size()) std::abort();
    if (const std::optional<std::string> web = korvac::WebAddressForShell(*marked)) {
      CheckShellAddress(*web);
    } else {
      CheckLogText(korvac::AddressForLog(*marked));
    }
  }
  return 0;
}
