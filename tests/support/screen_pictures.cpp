/*
 * Reads the colours a window shows through GDI as 0xRRGGBB values, writes such pixels to 24-bit
 * bitmap files and compares two pictures by PSNR. CapturePixels returns rows from the top, and
 * SaveBmp indexes its vector in that same order, so a capture can be saved unchanged. BmpBytes
 * does the file layout itself and gets every colour from a callback, so SaveBmp only has to adapt
 * the vector to that callback.
 */
#include "tests/support/screen_pictures.h"

#include <cmath>

#include "common/gdi_handles.h"
#include "tests/support/files.h"

namespace korvac::test {

uint32_t ShownPixel(HWND window, int x, int y) {
  const WindowDc dc(window);
  const COLORREF c = ::GetPixel(dc.get(), x, y);
  // COLORREF keeps red in its low byte, so the channels are reordered: red 0x12, green 0x34, blue
  // 0x56 becomes 0x123456.
  return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

std::vector<uint32_t> CapturePixels(HWND window, const RECT& area) {
  const int width = area.right - area.left;
  const int height = area.bottom - area.top;
  if (width <= 0 || height <= 0) return {};
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  // A negative height makes the section's rows run from the top, so index y * width + x is row y
  // counted from the area's top.
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  const WindowDc source(window);
  const UniqueMemoryDc memory(::CreateCompatibleDC(source.get()));
  void* bits = nullptr;
  const UniqueGdiObject bitmap(
      ::CreateDIBSection(source.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  // Every creation is checked here at once; the wrappers release whatever did succeed on this
  // early return.
  if (!source || !memory || !bitmap || bits == nullptr) return {};
  {
    // The bitmap stays selected only for the copy, and GdiFlush makes GDI finish writing the bits
    // before they are read below.
    const ScopedSelect selected(memory.get(), bitmap.get());
    ::BitBlt(memory.get(), 0, 0, width, height, source.get(), area.left, area.top, SRCCOPY);
    ::GdiFlush();
  }
  const auto* first = static_cast<const uint32_t*>(bits);
  std::vector<uint32_t> pixels(first, first + static_cast<size_t>(width) * height);
  // Clears the top byte of each 32-bit pixel so that only 0xRRGGBB remains.
  for (uint32_t& pixel : pixels) pixel &= 0xFFFFFF;
  return pixels;
}

std::string BmpBytes(int width, int height, const std::function<uint32_t(int, int)>& colour) {
  // Bitmap rows are padded to a multiple of 4 bytes: width 5 needs 15 bytes, rounded up to 16.
  const int row = (width * 3 + 3) & ~3;
  BITMAPFILEHEADER file{};
  BITMAPINFOHEADER info{};
  file.bfType = 0x4D42;
  file.bfOffBits = sizeof(file) + sizeof(info);
  file.bfSize = file.bfOffBits + row * height;
  info.biSize = sizeof(info);
  info.biWidth = width;
  info.biHeight = height;  // bottom-up
  info.biPlanes = 1;
  info.biBitCount = 24;
  std::string bytes(reinterpret_cast<const char*>(&file), sizeof(file));
  bytes.append(reinterpret_cast<const char*>(&info), sizeof(info));
  // A positive height stores rows bottom-up, so the last row (y = height - 1) is written first,
  // while colour still sees y counted from the top.
  for (int y = height - 1; y >= 0; --y) {
    std::string line(row, '\0');
    for (int x = 0; x < width; ++x) {
      const uint32_t c = colour(x, y);
      // Each pixel's bytes go in blue, green, red order.
      line[x * 3] = static_cast<char>(c & 0xFF);
      line[x * 3 + 1] = static_cast<char>((c >> 8) & 0xFF);
      line[x * 3 + 2] = static_cast<char>((c >> 16) & 0xFF);
    }
    bytes += line;
  }
  return bytes;
}

bool SaveBmp(const std::wstring& path, int width, int height, const std::vector<uint32_t>& pixels) {
  // A vector of the wrong size writes nothing and returns false.
  if (pixels.size() != static_cast<size_t>(width) * height) return false;
  const std::string bytes = BmpBytes(
      width, height, [&](int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; });
  return WriteWholeFile(path, bytes);
}

double Psnr(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  if (a.empty() || a.size() != b.size()) return -1;
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i)
    for (int shift : {16, 8, 0}) {
      // Squared differences are summed per channel; MSE divides by three channels times the pixel
      // count. For one pixel off by 1 in one channel, MSE = 1/3 and PSNR = 10 log10(65025 * 3) ≈
      // 52.9 dB.
      const double d = static_cast<double>((a[i] >> shift) & 0xFF) - ((b[i] >> shift) & 0xFF);
      sum += d * d;
    }
  if (sum == 0) return INFINITY;
  return 10 * std::log10(255.0 * 255.0 / (sum / (3.0 * static_cast<double>(a.size()))));
}

}  // namespace korvac::test
