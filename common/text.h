#pragma once

#include <string>
#include <string_view>

namespace korvac {

// Conversions between the ANSI code page, UTF-8 and UTF-16. They are used
// only where text crosses an API boundary. Invalid input is replaced by the
// code page's default character rather than dropped.
std::wstring Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::wstring_view text);
std::wstring AnsiToWide(std::string_view text);
std::string WideToAnsi(std::wstring_view text);

}  // namespace korvac
