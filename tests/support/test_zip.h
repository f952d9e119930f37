#pragma once

// Builds small ZIP archives in memory for tests, entry by entry, with fields
// that a test can spoil on purpose.
#include <cstdint>
#include <string>
#include <vector>

namespace korvac::test {

class TestZip {
 public:
  struct Entry {
    std::string name;
    std::string data;     // uncompressed content
    uint16_t method = 8;  // 0 stored, 8 deflate
    std::string payload;  // bytes as stored in the archive
    uint32_t crc = 0;
    uint32_t compressed_size = 0;
    uint32_t uncompressed_size = 0;
  };

  // The entry stays reachable until the next Add, to be spoilt.
  Entry& AddFile(const std::string& name, const std::string& data, uint16_t method = 8);
  Entry& AddFolder(const std::string& name) { return AddFile(name, "", 0); }

  // Local headers and data, the central directory, its end record.
  std::string Build() const;

  static std::string Deflate(const std::string& data);

 private:
  std::vector<Entry> entries_;
};

}  // namespace korvac::test
