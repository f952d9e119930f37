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

// Decodes the engine's screencast frames (base64 JPEG or PNG) into the
// memory of the picture given, whose size it takes. The decoder's working
// memory is kept between pictures (see stb_image_impl.cpp): under Wine,
// freeing and taking again blocks of a picture's size made decoding one of
// 800 by 600 take about 18 ms.
class FrameDecoder {
 public:
  bool Decode(const std::string& base64, Picture* out);

  static bool Base64Decode(const std::string& in, std::vector<uint8_t>* out);
};

}  // namespace korvac::runtime
