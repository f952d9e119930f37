#include "installer/archive_resource.h"

namespace korvac {

std::optional<ArchiveResource> LoadArchiveResource(HMODULE module, WORD id) {
  if (module == nullptr) module = GetModuleHandleA(nullptr);
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), kArchiveResourceType);
  if (found == nullptr) return std::nullopt;
  // Loaded resources stay mapped with their module; nothing is released.
  HGLOBAL loaded = LoadResource(module, found);
  const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
  if (data == nullptr) return std::nullopt;
  return ArchiveResource{data, SizeofResource(module, found)};
}

}  // namespace korvac
