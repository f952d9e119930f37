/*
 * Builds a PNG in memory. Rows of unfiltered RGBA bytes are wrapped in stored deflate blocks
 * inside a zlib stream that ends with its Adler-32 check. The IHDR, IDAT and IEND chunks each
 * carry a CRC-32 from PngCrc, and WritePng saves the result through WriteFile.
 */
#pragma once

// Writes small RGBA pictures as PNG files for the toolkit's tests: stored
// (uncompressed) deflate blocks, so no compression library is needed.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace korvac_test {

// Reflected CRC-32 computed bit by bit. The result is not inverted, so a later piece can continue
// it by passing it back as crc. The final value must be XORed with 0xFFFFFFFF.
inline uint32_t PngCrc(const uint8_t* data, size_t size, uint32_t crc = 0xFFFFFFFFu) {
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // applied without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc;
}

inline void PngChunk(std::string& out, const char* type, const std::string& data) {
  auto be32 = [&out](uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
  };
  be32(static_cast<uint32_t>(data.size()));
  // The CRC covers the type and the data, not the length.
  std::string body = std::string(type, 4) + data;
  out += body;
  be32(PngCrc(reinterpret_cast<const uint8_t*>(body.data()), body.size()) ^ 0xFFFFFFFFu);
}

// `rgba` holds width * height pixels as 0xAARRGGBB.
inline std::string EncodePng(int width, int height, const std::vector<uint32_t>& argb) {
  std::string raw;
  for (int y = 0; y < height; ++y) {
    raw += '\0';  // no filter
    for (int x = 0; x < width; ++x) {
      uint32_t p = argb[static_cast<size_t>(y) * width + x];
      raw += static_cast<char>((p >> 16) & 0xFF);
      raw += static_cast<char>((p >> 8) & 0xFF);
      raw += static_cast<char>(p & 0xFF);
      // The top byte of each pixel goes last, as alpha.
      raw += static_cast<char>(p >> 24);
    }
  }
  std::string zlib = "\x78\x01";
  // at == 0 makes an empty raw still produce one final block. A stored block holds at most 65535
  // bytes, and its header is the final flag followed by LEN and its complement NLEN,
  // little-endian. Example: 2x1 pixels give a raw of 9 bytes, written as one block with flag 1,
  // LEN 09 00 and NLEN F6 FF.
  for (size_t at = 0; at == 0 || at < raw.size(); at += 65535) {
    size_t n = raw.size() - at < 65535 ? raw.size() - at : 65535;
    zlib += static_cast<char>(at + n >= raw.size() ? 1 : 0);
    zlib += static_cast<char>(n & 0xFF);
    zlib += static_cast<char>(n >> 8);
    zlib += static_cast<char>(~n & 0xFF);
    zlib += static_cast<char>((~n >> 8) & 0xFF);
    zlib += raw.substr(at, n);
  }
  // Adler-32 of the uncompressed rows, stored big-endian after the blocks.
  uint32_t a = 1, b = 0;
  for (unsigned char c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  uint32_t adler = (b << 16) | a;
  for (int shift = 24; shift >= 0; shift -= 8) zlib += static_cast<char>((adler >> shift) & 0xFF);

  std::string png = "\x89PNG\r\n\x1a\n";
  std::string header;
  for (uint32_t v : {static_cast<uint32_t>(width), static_cast<uint32_t>(height)}) {
    for (int shift = 24; shift >= 0; shift -= 8) header += static_cast<char>((v >> shift) & 0xFF);
  }
  header += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA
  PngChunk(png, "IHDR", header);
  PngChunk(png, "IDAT", zlib);
  PngChunk(png, "IEND", "");
  return png;
}

inline bool WriteFile(const std::string& path, const std::string& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && ok;
}

inline bool WritePng(const std::string& path, int width, int height, const std::vector<uint32_t>& argb) {
  return WriteFile(path, EncodePng(width, height, argb));
}

}  // namespace korvac_test
