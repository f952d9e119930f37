#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "skin/gdi_handles.h"

namespace SkinUI {

// A decoded picture: a 32-bit top-down DIB section with premultiplied
// colour, as the image cache and the animated button keep them.
struct TImageInfo {
  UniqueGdiObject bitmap;
  uint32_t* bits = nullptr;  // the bitmap's pixels, 0xAARRGGBB, `width` per row
  int width = 0;
  int height = 0;
  bool alpha = false;  // some pixel is not opaque
  std::string type;    // resource type; empty for a file
  uint32_t mask = 0;
  bool gray = false;
};

// Files and resources larger than this are not read.
constexpr size_t kMaxImageFileSize = 64 * 1024 * 1024;

// The bytes of resource `name` (a decimal id, or a name) of `type` in the
// resource module (type names match without regard to case), or of the
// file `name` when `type` is empty or null. Empty when there is none.
std::vector<uint8_t> LoadImageBytes(const char* name, const char* type);

// A 32-bit top-down bitmap of that size, its pixels in `*bits`.
UniqueGdiObject CreatePremultipliedBitmap(int width, int height, uint32_t** bits);

// Decodes a picture (PNG, JPEG, BMP, GIF's first frame, and the other
// formats stb_image reads) into a record; none when it cannot be decoded,
// is larger than kMaxImagePixels or the bitmap cannot be made.
// A record of `spares` of the picture's size, when there is one, lends its
// bitmap (and leaves the list): a new bitmap costs the system fresh pages.
using SpareImages = std::vector<std::unique_ptr<TImageInfo>>;
std::unique_ptr<TImageInfo> DecodeImage(const uint8_t* bytes, size_t size, uint32_t mask, bool gray,
                                        SpareImages* spares = nullptr);

// LoadImageBytes, then DecodeImage; with a type the name must begin with a
// digit. The record keeps type, mask and gray.
std::unique_ptr<TImageInfo> LoadImage(const char* name, const char* type, uint32_t mask, bool gray,
                                      SpareImages* spares = nullptr);

}  // namespace SkinUI
