#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace korvac {

// Reads a ZIP archive (stored and deflate entries, no ZIP64, no encryption)
// from a file or from memory, one entry at a time. Every operation returns 0 or a negative
// code; ErrorText names the code. Plain C++ over zlib, no platform calls.
//
// The data of an entry is checked against the sizes and the CRC-32 of the
// central directory: a read that would go past the declared size, or the end
// of an entry whose size or CRC-32 differs, is an error, never a short
// success.
class ZipReader {
 public:
  enum Result : int {
    kOk = 0,
    kEndOfList = -100,
    kIoError = -1,
    kNotOpen = -101,
    kBadParameter = -102,
    kBadArchive = -103,
    kUnsupported = -104,
    kCrcMismatch = -105,
    kSizeMismatch = -106,
    kDataError = -107,
    kNameTooLong = -108,
    kOutOfMemory = -109,
  };
  static constexpr size_t kNameBufferSize = 256;

  ZipReader();
  ~ZipReader();
  ZipReader(const ZipReader&) = delete;
  ZipReader& operator=(const ZipReader&) = delete;

  int Open(const char* path);
  // Reads the archive in place: `data` must outlive the reader's use of it.
  int OpenMemory(const void* data, size_t size);
  int Close();

  int GoToFirstEntry();
  // kEndOfList after the last entry.
  int GoToNextEntry();
  // `name` receives the entry's name, NUL-terminated, in a buffer of
  // kNameBufferSize bytes; a longer name is kNameTooLong.
  int GetCurrentEntryInfo(char* name, uint32_t* compressed_size, uint32_t* uncompressed_size);

  int OpenCurrentEntry();
  // Up to `size` decompressed bytes of the open entry; 0 once the entry has
  // ended and checked out.
  int ReadCurrentEntry(void* buffer, uint32_t size);
  int CloseCurrentEntry();

  static const char* ErrorText(int code);

 private:
  struct Entry {
    std::string name;
    uint16_t flags = 0;
    uint16_t method = 0;
    uint32_t crc = 0;
    uint32_t compressed_size = 0;
    uint32_t uncompressed_size = 0;
    uint32_t local_header_offset = 0;
  };
  class EntryStream;

  int ReadCentralDirectory();
  bool ReadAt(uint64_t offset, void* buffer, size_t size);

  bool open_ = false;
  std::FILE* file_ = nullptr;              // the archive, when read from a file
  const unsigned char* memory_ = nullptr;  // or its bytes
  uint64_t file_size_ = 0;
  uint64_t central_directory_offset_ = 0;
  std::vector<Entry> entries_;
  size_t current_ = 0;
  bool positioned_ = false;
  std::unique_ptr<EntryStream> stream_;
};

}  // namespace korvac
