#pragma once

#include <string>

namespace korvac {

// "ProductVersion" of the first translation in the file's version block, or
// the empty string when the file has none or any step fails.
std::wstring ProductVersionOf(const std::wstring& path);

// The product version of the running executable, as the page sees it.
std::wstring RunningProductVersion();

}  // namespace korvac
