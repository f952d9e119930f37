#pragma once

// Pictures of what windows show, for tests to read and for people to look at.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace korvac::test {

// The colour now shown at a point of the window's client area (of the
// screen when the window is null), 0xRRGGBB.
uint32_t ShownPixel(HWND window, int x, int y);

// The pixels now shown in `area` of the window's client area (of the
// screen when the window is null), as 0xRRGGBB rows from the top.
std::vector<uint32_t> CapturePixels(HWND window, const RECT& area);

// A 24-bit bitmap file of `width` x `height` whose pixel (x, y) is
// colour(x, y) (0xRRGGBB).
std::string BmpBytes(int width, int height, const std::function<uint32_t(int, int)>& colour);
// Writes pixels as CapturePixels gives them to a bitmap file.
bool SaveBmp(const std::wstring& path, int width, int height, const std::vector<uint32_t>& pixels);

// The peak signal-to-noise ratio of one picture against another of the same
// size (0xRRGGBB pixels), in dB over the three colour channels: infinity for
// identical pictures, -1 for pictures that cannot be compared (empty, or of
// different sizes).
double Psnr(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b);

}  // namespace korvac::test
