#pragma once

#include <string>
#include <string_view>

namespace korvac {

// The MD5 digest (RFC 1321) of the bytes, from the system's CryptoAPI, as 32
// lowercase hexadecimal digits. Empty when the system cannot compute it.
std::string Md5Hex(std::string_view bytes);

}  // namespace korvac
