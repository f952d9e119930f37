#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

#include "installer/archive_resource.h"

namespace korvac {

// What an installation needs on its drive and what the user may still use
// there, for the window's disk text and its refusal to start an
// installation that cannot complete.
struct DiskSpace {
  std::optional<uint64_t> required;   // the payload unpacked, in bytes
  std::optional<uint64_t> available;  // free bytes the current user may use
  // True only when both are known and the space suffices.
  bool Enough() const { return required && available && *available >= *required; }
};

// The payload's size once unpacked: the sum of its entries' sizes. Nothing
// when the archive resource is missing or unreadable.
std::optional<uint64_t> PayloadUnpackedSize(HMODULE module, WORD id);

// Free bytes on the drive of `folder` available to the current user (disk
// quotas included, unlike the drive's total). The folder need not exist:
// its nearest existing parent is asked. Nothing when no part of it exists.
std::optional<uint64_t> FreeSpaceForUser(const std::string& folder);

// Both of the above, for the program's own payload by default.
DiskSpace MeasureDiskSpace(const std::string& install_folder, HMODULE module = nullptr,
                           WORD id = kArchiveResourceId);

}  // namespace korvac
