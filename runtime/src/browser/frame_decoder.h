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

// A part of a picture, in pixels: [left, right) x [top, bottom).
struct PictureRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool empty() const { return left >= right || top >= bottom; }
};

// Decodes the engine's screencast frames (base64 JPEG or PNG) into the
// memory of the picture given, whose size it takes. The decoder's working
// memory is kept between pictures (see stb_image_impl.cpp): under Wine,
// freeing and taking again blocks of a picture's size made decoding one of
// 800 by 600 take about 18 ms.
//
// Given the picture shown before, the decoder also tells which part of the
// new one differs from it, so that only that part is painted again: an
// animation in a corner of the page changes a small part of each picture,
// and painting a whole picture of the client's size takes milliseconds.
class FrameDecoder {
 public:
  // `before`, when given and of the same size, is compared with the new
  // picture: `*changed` is the smallest rectangle holding every pixel that
  // differs (empty when none does). Otherwise it is the whole picture.
  bool Decode(const std::string& base64, Picture* out, const Picture* before = nullptr,
              PictureRect* changed = nullptr);

  static bool Base64Decode(const std::string& in, std::vector<uint8_t>* out);
};

}  // namespace korvac::runtime
