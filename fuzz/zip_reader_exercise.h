#pragma once

// Everything the installer does with an archive it did not make: the
// listing pass, then every entry opened and read to its end in small
// pieces. Shared by the fuzz target and the unit test that replays its
// regression cases.
#include <cstddef>
#include <cstdint>

#include "installer/zip_reader.h"

namespace korvac {

// False when the reader broke its own contract (a read larger than asked
// for, or more data than an entry declared); errors of the archive are fine.
inline bool ExerciseZipReader(const uint8_t* data, size_t size) {
  ZipReader reader;
  if (reader.OpenMemory(data, size) != ZipReader::kOk) return true;
  for (int moved = reader.GoToFirstEntry(); moved == ZipReader::kOk;
       moved = reader.GoToNextEntry()) {
    char name[ZipReader::kNameBufferSize];
    uint32_t compressed = 0, uncompressed = 0;
    if (reader.GetCurrentEntryInfo(name, &compressed, &uncompressed) != ZipReader::kOk) continue;
    if (reader.OpenCurrentEntry() != ZipReader::kOk) continue;
    unsigned char piece[4096];
    uint64_t total = 0;
    for (int read; (read = reader.ReadCurrentEntry(piece, sizeof(piece))) != 0;) {
      if (read < 0) break;
      if (static_cast<size_t>(read) > sizeof(piece)) return false;
      total += static_cast<uint32_t>(read);
      if (total > uncompressed) return false;
    }
    reader.CloseCurrentEntry();
  }
  return reader.Close() == ZipReader::kOk;
}

}  // namespace korvac
