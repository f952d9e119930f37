/*
 * Builds ZIP archives in memory. AddFile works out each entry's payload, CRC-32 and sizes up front
 * and stores the entry. Build then writes local headers with their data, the central directory and
 * the end record from those stored fields. Any field a test changes between the two calls
 * therefore goes into the archive as it is.
 */
#include "tests/support/test_zip.h"

#include <zlib.h>

namespace korvac::test {
namespace {

// Little-endian, low byte first: 0x1234 becomes 0x34, 0x12.
void Put16(std::string& s, uint16_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>(v >> 8);
}

void Put32(std::string& s, uint32_t v) {
  Put16(s, static_cast<uint16_t>(v & 0xFFFF));
  Put16(s, static_cast<uint16_t>(v >> 16));
}

constexpr uint32_t kLocalHeader = 0x04034b50;
constexpr uint32_t kCentralHeader = 0x02014b50;
constexpr uint32_t kEndOfDirectory = 0x06054b50;
constexpr uint16_t kVersion = 20;

}  // namespace

TestZip::Entry& TestZip::AddFile(const std::string& name, const std::string& data,
                                 uint16_t method) {
  Entry entry;
  entry.name = name;
  entry.data = data;
  entry.method = method;
  // Only method 8 is deflated; every other method stores the data unchanged.
  entry.payload = method == 8 ? Deflate(data) : data;
  // The CRC covers the uncompressed data, not the payload.
  entry.crc = static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
  entry.compressed_size = static_cast<uint32_t>(entry.payload.size());
  entry.uncompressed_size = static_cast<uint32_t>(data.size());
  entries_.push_back(entry);
  return entries_.back();
}

std::string TestZip::Build() const {
  std::string out;
  std::string directory;
  for (const Entry& e : entries_) {
    // The local header's start, which the central directory entry records later.
    const uint32_t offset = static_cast<uint32_t>(out.size());
    Put32(out, kLocalHeader);
    Put16(out, kVersion);
    Put16(out, 0);  // flags
    Put16(out, e.method);
    Put32(out, 0);  // time and date
    Put32(out, e.crc);
    Put32(out, e.compressed_size);
    Put32(out, e.uncompressed_size);
    Put16(out, static_cast<uint16_t>(e.name.size()));
    Put16(out, 0);  // extra field
    out += e.name;
    out += e.payload;

    // The central record repeats the local header's method, CRC, sizes and name, so a spoilt field
    // shows up in both places.
    Put32(directory, kCentralHeader);
    Put16(directory, kVersion);  // made by
    Put16(directory, kVersion);  // needed
    Put16(directory, 0);
    Put16(directory, e.method);
    Put32(directory, 0);
    Put32(directory, e.crc);
    Put32(directory, e.compressed_size);
    Put32(directory, e.uncompressed_size);
    Put16(directory, static_cast<uint16_t>(e.name.size()));
    Put16(directory, 0);  // extra field
    Put16(directory, 0);  // comment
    Put16(directory, 0);  // disk
    Put16(directory, 0);  // internal attributes
    Put32(directory, 0);  // external attributes
    Put32(directory, offset);
    directory += e.name;
  }
  // The directory follows all the local entries; its offset and size go into the end record.
  const uint32_t directory_offset = static_cast<uint32_t>(out.size());
  out += directory;
  Put32(out, kEndOfDirectory);
  Put16(out, 0);
  Put16(out, 0);
  // The entry count is written twice, for this disk and in total.
  Put16(out, static_cast<uint16_t>(entries_.size()));
  Put16(out, static_cast<uint16_t>(entries_.size()));
  Put32(out, static_cast<uint32_t>(directory.size()));
  Put32(out, directory_offset);
  Put16(out, 0);
  return out;
}

std::string TestZip::Deflate(const std::string& data) {
  z_stream z{};
  // Negative window bits give raw deflate without zlib's header and trailer, which is the form
  // method 8 stores.
  deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // deflateBound plus a margin lets a single Z_FINISH call fit; the string is then trimmed to
  // total_out.
  std::string out(deflateBound(&z, static_cast<uLong>(data.size())) + 16, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(&out[0]);
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

}  // namespace korvac::test
