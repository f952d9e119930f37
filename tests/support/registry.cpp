/*
 * Reads registry values for tests as raw (type, bytes) pairs, so they can be compared whole. Sz
 * and Dword build expected values in the byte form the registry returns, and operator== with
 * PrintTo lets a test framework compare and print them. ReadRegValue asks for the size first and
 * then reads into a buffer of that size. ReadRegValues sizes its buffers from the key's longest
 * name and data, then enumerates by index until enumeration fails.
 */
#include "tests/support/registry.h"

#include "common/unique_handle.h"

namespace korvac::test {

bool operator==(const RegValue& a, const RegValue& b) {
  return a.type == b.type && a.data == b.data;
}

void PrintTo(const RegValue& value, std::ostream* out) {
  *out << "type " << value.type << " [" << value.data << "]";
}

// The terminating NUL is part of the data, so "abc" becomes the 4 bytes "abc\0".
RegValue Sz(const std::string& text) { return {REG_SZ, text + '\0'}; }

RegValue Dword(DWORD value) {
  // The DWORD's bytes in memory order, little-endian on Windows: 1 becomes "\x01\0\0\0".
  return {REG_DWORD, std::string(reinterpret_cast<const char*>(&value), sizeof(value))};
}

std::optional<RegValue> ReadRegValue(HKEY root, const char* key_path, const char* name) {
  UniqueRegKey key;
  if (RegOpenKeyExA(root, key_path, 0, KEY_READ, key.put()) != ERROR_SUCCESS) return std::nullopt;
  DWORD type = 0, size = 0;
  if (RegQueryValueExA(key.get(), name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  std::string data(size, '\0');
  // The second query writes the data and sets `size` to the bytes written, which the resize then
  // keeps; a failure here gives nothing.
  if (RegQueryValueExA(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()),
                       &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  data.resize(size);
  return RegValue{type, data};
}

std::vector<std::pair<std::string, RegValue>> ReadRegValues(HKEY root, const char* key_path) {
  std::vector<std::pair<std::string, RegValue>> values;
  UniqueRegKey key;
  if (RegOpenKeyExA(root, key_path, 0, KEY_READ, key.put()) != ERROR_SUCCESS) return values;
  DWORD longest_name = 0, longest_data = 0;
  if (RegQueryInfoKeyA(key.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                       &longest_name, &longest_data, nullptr, nullptr) != ERROR_SUCCESS) {
    return values;
  }
  for (DWORD i = 0;; ++i) {
    // longest_name does not count the terminating NUL, so one more character is allowed. name_size
    // goes in with it and comes back without it.
    std::string name(longest_name + 1, '\0');
    RegValue value;
    value.data.resize(longest_data);
    DWORD name_size = longest_name + 1, data_size = longest_data;
    // The buffers and sizes are set afresh each pass, since RegEnumValueA overwrites the sizes.
    // The loop ends at the first failure, normally past the last value, and returns what it
    // collected.
    if (RegEnumValueA(key.get(), i, name.data(), &name_size, nullptr, &value.type,
                      reinterpret_cast<BYTE*>(value.data.data()), &data_size) != ERROR_SUCCESS) {
      return values;
    }
    name.resize(name_size);
    value.data.resize(data_size);
    values.emplace_back(name, value);
  }
}

std::vector<std::string> RegValueNames(HKEY root, const char* key_path) {
  std::vector<std::string> names;
  // The names come in enumeration order.
  for (const auto& [name, value] : ReadRegValues(root, key_path)) names.push_back(name);
  return names;
}

bool RegKeyExists(HKEY root, const char* key_path) {
  UniqueRegKey key;
  // The key is opened only for reading, so a key that exists but cannot be read counts as absent.
  return RegOpenKeyExA(root, key_path, 0, KEY_READ, key.put()) == ERROR_SUCCESS;
}

}  // namespace korvac::test
