#include "installer/version_info.h"

#include <windows.h>

#include <cstdio>
#include <vector>

namespace korvac {

std::string GetProductVersionString(const std::string& file_path) {
  std::string version = "1.0.0.0";
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeA(file_path.c_str(), &handle);
  if (size == 0) return version;
  std::vector<char> block(size);
  if (!GetFileVersionInfoA(file_path.c_str(), 0, size, block.data())) return version;
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT fixed_size = 0;
  if (!VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &fixed_size) ||
      fixed == nullptr || fixed_size < sizeof(VS_FIXEDFILEINFO)) {
    return version;
  }
  char text[64] = {};
  std::snprintf(text, sizeof(text), "%d.%d.%d.%d", HIWORD(fixed->dwProductVersionMS),
                LOWORD(fixed->dwProductVersionMS), HIWORD(fixed->dwProductVersionLS),
                LOWORD(fixed->dwProductVersionLS));
  return text;
}

}  // namespace korvac
