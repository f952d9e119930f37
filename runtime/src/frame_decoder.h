#pragma once

#include <wincodec.h>
#include <windows.h>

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

// Decodes the engine's screencast frames (base64 JPEG or PNG) with WIC.
// Lives on the UI thread, which owns its COM objects.
class FrameDecoder {
 public:
  FrameDecoder();
  ~FrameDecoder();
  bool Decode(const std::string& base64, Picture* out);

  static bool Base64Decode(const std::string& in, std::vector<uint8_t>* out);

 private:
  IWICImagingFactory* factory_ = nullptr;
  bool com_initialized_ = false;
};

}  // namespace korvac::runtime
