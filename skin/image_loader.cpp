/*
 * Reads image bytes from a file or from the resource module, decodes them with stb_image and
 * writes the pixels into a 32-bit top-down DIB section. LoadImage picks the source and DecodeImage
 * does the work. It checks the header's dimensions before decoding, may borrow a same-sized bitmap
 * from a spare list, and converts the pixels with ConvertRgbaPixels. File bytes sit in scratch
 * memory only for the length of the call. Resource bytes are decoded where the module holds them.
 */
#include "skin/image_loader.h"

#include <cstring>
#include <utility>

#include "common/unique_handle.h"
#include "skin/pixels.h"
#include "skin/scratch_memory.h"
#include "skin/skin_host.h"
#include "skin/stb_image_config.h"

namespace SkinUI {
namespace {

// Lets unique_ptr free stb_image's pixel buffer on every return path of DecodeImage.
struct StbFree {
  void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
};

// A block of scratch memory (Scratch::Free releases it) and the bytes in it.
struct ScratchBytes {
  std::unique_ptr<uint8_t, void (*)(void*)> block{nullptr, &Scratch::Free};
  size_t size = 0;
};

ScratchBytes ReadFileBytes(const char* name) {
  korvac::UniqueFileHandle file(::CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                              FILE_ATTRIBUTE_NORMAL, nullptr));
  // A file that cannot be opened, is empty, or is larger than kMaxImageFileSize gives size 0,
  // which callers treat as nothing to decode.
  if (!file) return {};
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(file.get(), &size) || size.QuadPart <= 0 ||
      size.QuadPart > static_cast<LONGLONG>(kMaxImageFileSize)) {
    return {};
  }
  ScratchBytes bytes;
  bytes.block.reset(static_cast<uint8_t*>(Scratch::Allocate(static_cast<size_t>(size.QuadPart))));
  if (!bytes.block) return {};
  DWORD read = 0;
  // The size cap keeps the length within a DWORD for the single ReadFile call. A short read counts
  // as failure, so a nonzero size always equals the whole file.
  if (!::ReadFile(file.get(), bytes.block.get(), static_cast<DWORD>(size.QuadPart), &read, nullptr) ||
      read != static_cast<DWORD>(size.QuadPart)) {
    return {};
  }
  bytes.size = read;
  return bytes;
}

// The bytes of a resource where the module holds them, for as long as it
// is loaded; none when there is no such resource.
std::pair<const uint8_t*, size_t> ResourceBytes(const char* name, const char* type) {
  HMODULE module = CSkinHostUI::GetResourceInstance();
  const char* resource_name = name;
  // A name that starts with a digit is read as a decimal id, so "110" becomes
  // MAKEINTRESOURCEA(110). strtoul stops at the first non-digit. Zero and values above 0xFFFF are
  // refused because an integer resource id has 16 bits.
  if (name[0] >= '0' && name[0] <= '9') {
    unsigned long id = std::strtoul(name, nullptr, 10);
    if (id == 0 || id > 0xFFFF) return {};
    resource_name = MAKEINTRESOURCEA(id);
  }
  // Resource type names are stored upper-cased and match without regard
  // to case.
  HRSRC resource = ::FindResourceA(module, resource_name, type);
  if (resource == nullptr) return {};
  HGLOBAL loaded = ::LoadResource(module, resource);
  DWORD size = ::SizeofResource(module, resource);
  // LockResource is called only on a handle that LoadResource actually returned.
  const void* data = loaded != nullptr ? ::LockResource(loaded) : nullptr;
  if (data == nullptr || size == 0) return {};
  return {static_cast<const uint8_t*>(data), size};
}

}  // namespace

std::vector<uint8_t> LoadImageBytes(const char* name, const char* type) {
  if (name == nullptr || *name == '\0') return {};
  if (type == nullptr || *type == '\0') {
    const ScratchBytes file = ReadFileBytes(name);
    // On failure the block is null and the size is 0, so the range is empty and so is the vector.
    return std::vector<uint8_t>(file.block.get(), file.block.get() + file.size);
  }
  const auto [data, size] = ResourceBytes(name, type);
  return std::vector<uint8_t>(data, data + size);
}

UniqueGdiObject CreatePremultipliedBitmap(int width, int height, uint32_t** bits) {
  *bits = nullptr;
  // For non-positive sizes no bitmap is created and *bits stays null.
  if (width <= 0 || height <= 0) return {};
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  // A negative height makes row 0 the top row, so the pixel at (x, y) is bits[y * width + x].
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* pixels = nullptr;
  UniqueGdiObject bitmap(::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0));
  if (!bitmap || pixels == nullptr) return {};
  *bits = static_cast<uint32_t*>(pixels);
  return bitmap;
}

std::unique_ptr<TImageInfo> DecodeImage(const uint8_t* bytes, size_t size, uint32_t mask, bool gray,
                                        SpareImages* spares) {
  // The size cap also keeps the casts to int below in range for stb_image.
  if (bytes == nullptr || size == 0 || size > kMaxImageFileSize) return nullptr;
  int width = 0;
  int height = 0;
  int channels = 0;
  // The size is checked before anything is allocated for the pixels.
  if (!stbi_info_from_memory(bytes, static_cast<int>(size), &width, &height, &channels)) return nullptr;
  // Only the header is read so far. An oversized picture is refused here before stb_image
  // allocates its pixels. The product is taken in size_t so large dimensions cannot overflow int.
  if (width <= 0 || height <= 0 || static_cast<size_t>(width) * static_cast<size_t>(height) > kMaxImagePixels) {
    return nullptr;
  }
  std::unique_ptr<stbi_uc, StbFree> rgba(
      stbi_load_from_memory(bytes, static_cast<int>(size), &width, &height, &channels, 4));
  if (!rgba || width <= 0 || height <= 0 ||
      static_cast<size_t>(width) * static_cast<size_t>(height) > kMaxImagePixels) {
    return nullptr;
  }
  auto image = std::make_unique<TImageInfo>();
  if (spares != nullptr) {
    // Takes the first spare with the same width and height and a live bitmap, moves its bitmap and
    // pixel pointer over, and erases it from the list. The break stops the loop before the erased
    // iterator is used again.
    for (auto spare = spares->begin(); spare != spares->end(); ++spare) {
      if ((*spare)->width != width || (*spare)->height != height || !(*spare)->bitmap) continue;
      image->bitmap = std::move((*spare)->bitmap);
      image->bits = (*spare)->bits;
      spares->erase(spare);
      break;
    }
  }
  // With no matching spare, a fresh section is created. If that also fails, there is no record.
  if (!image->bitmap) image->bitmap = CreatePremultipliedBitmap(width, height, &image->bits);
  if (!image->bitmap) return nullptr;
  image->width = width;
  image->height = height;
  image->alpha = ConvertRgbaPixels(rgba.get(), static_cast<size_t>(width) * height, mask, gray, image->bits);
  image->mask = mask;
  image->gray = gray;
  ::GdiFlush();
  return image;
}

std::unique_ptr<TImageInfo> LoadImage(const char* name, const char* type, uint32_t mask, bool gray,
                                      SpareImages* spares) {
  if (name == nullptr || *name == '\0') return nullptr;
  if (type == nullptr || *type == '\0') {
    // A file is read again every time: it may have changed on disk.
    const ScratchBytes file = ReadFileBytes(name);
    return file.size > 0 ? DecodeImage(file.block.get(), file.size, mask, gray, spares) : nullptr;
  }
  // Here only numeric ids are accepted, although LoadImageBytes also takes resource names.
  if (!(name[0] >= '0' && name[0] <= '9')) return nullptr;
  // A module's resources cannot change while it is loaded: they are
  // decoded where the module holds them, without a copy.
  const auto [data, size] = ResourceBytes(name, type);
  auto image = DecodeImage(data, size, mask, gray, spares);
  // type is set only for resources, so an empty type marks a record loaded from a file.
  if (image) image->type = type;
  return image;
}

}  // namespace SkinUI
