#pragma once

// Registry values read back as they are stored.
#include <windows.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace korvac::test {

struct RegValue {
  DWORD type = REG_NONE;
  std::string data;  // raw bytes, as stored
};
bool operator==(const RegValue& a, const RegValue& b);
void PrintTo(const RegValue& value, std::ostream* out);

// A REG_SZ value as a program writes it, its terminating NUL counted.
RegValue Sz(const std::string& text);
RegValue Dword(DWORD value);

// One value of `key_path` under `root`, or nothing when the key or the
// value is missing.
std::optional<RegValue> ReadRegValue(HKEY root, const char* key_path, const char* name);

// Every value of the key in the registry's order; empty when the key is
// missing.
std::vector<std::pair<std::string, RegValue>> ReadRegValues(HKEY root, const char* key_path);
std::vector<std::string> RegValueNames(HKEY root, const char* key_path);

bool RegKeyExists(HKEY root, const char* key_path);

}  // namespace korvac::test
