#pragma once

#include <windows.h>

#include <cstddef>
#include <optional>

namespace korvac {

// The payload archive among the installer's resources.
constexpr char kArchiveResourceType[] = "ZIPRES";
constexpr WORD kArchiveResourceId = 126;

struct ArchiveResource {
  const void* data = nullptr;  // valid while the module stays loaded
  size_t size = 0;
};

// Resource `id` of type "ZIPRES" in `module` (null: the program itself), or
// nothing when it is missing or cannot be loaded.
std::optional<ArchiveResource> LoadArchiveResource(HMODULE module, WORD id);

}  // namespace korvac
