#pragma once

#include <string>

namespace korvac {

// "a.b.c.d" from the product version of the file's version block;
// "1.0.0.0" when it has none.
std::string GetProductVersionString(const std::string& file_path);

}  // namespace korvac
