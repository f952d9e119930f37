#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvac::runtime {

// A decoded page picture: top-down 32-bit BGRA rows.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
};

// Decodes the engine's screencast frames (base64 JPEG or PNG). Under Wine
// this takes a fraction of what the system's imaging component takes (about
// 18 ms for a picture of 800 by 600), which held the painted frame rate down.
class FrameDecoder {
 public:
  bool Decode(const std::string& base64, Picture* out);

  static bool Base64Decode(const std::string& in, std::vector<uint8_t>* out);
};

}  // namespace korvac::runtime
