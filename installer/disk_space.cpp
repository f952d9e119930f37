/*
 * Measures both sides of the disk check. The payload side adds up the uncompressed sizes of the
 * archive resource's entries. The free side asks the drive about the install folder or its nearest
 * existing ancestor. MeasureDiskSpace only pairs the two results.
 */
#include "installer/disk_space.h"

#include "installer/archive_resource.h"
#include "installer/paths.h"
#include "installer/zip_reader.h"

namespace korvac {

std::optional<uint64_t> PayloadUnpackedSize(HMODULE module, WORD id) {
  const std::optional<ArchiveResource> archive = LoadArchiveResource(module, id);
  if (!archive) return std::nullopt;
  ZipReader reader;
  if (reader.OpenMemory(archive->data, archive->size) != ZipReader::kOk) return std::nullopt;
  uint64_t total = 0;
  for (int moved = reader.GoToFirstEntry(); moved == ZipReader::kOk;
       moved = reader.GoToNextEntry()) {
    uint32_t size = 0;
    // An entry whose info cannot be read adds nothing. The 64-bit total cannot overflow from
    // summing 32-bit entry sizes.
    if (reader.GetCurrentEntryInfo(nullptr, nullptr, &size) == ZipReader::kOk) total += size;
  }
  return total;
}

std::optional<uint64_t> FreeSpaceForUser(const std::string& folder) {
  std::string existing = folder;
  // Up one folder at a time until something exists; the drive root ends it.
  for (;;) {
    StripTrailingBackslash(existing);
    if (existing.empty()) return std::nullopt;
    // A length of 2 or less means only a drive such as "D:" is left, so the climb stops there. For
    // example, "D:\a\b\c" climbs through "D:\a\b" and "D:\a" to "D:".
    if (FolderExists(existing + "\\") || existing.size() <= 2) break;
    const std::string parent = ParentFolderOf(existing);
    // A parent that is empty or not shorter would never end the loop, so the search gives up.
    if (parent.empty() || parent.size() >= existing.size()) return std::nullopt;
    existing = parent;
  }
  // The drive is asked about a folder path with its trailing backslash, so "D:" becomes "D:\".
  EnsureTrailingBackslash(existing);
  ULARGE_INTEGER available{};
  if (!GetDiskFreeSpaceExA(existing.c_str(), &available, nullptr, nullptr)) return std::nullopt;
  return available.QuadPart;
}

DiskSpace MeasureDiskSpace(const std::string& install_folder, HMODULE module, WORD id) {
  return DiskSpace{PayloadUnpackedSize(module, id), FreeSpaceForUser(install_folder)};
}

}  // namespace korvac
