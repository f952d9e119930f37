#pragma once

// What the runtime and pixel benchmarks share: the animation whose painted
// frames they count, and the counting.
#include <string>

#include "test_client.h"

namespace korvac::test {

// A box sliding to and fro; it reports "animating" at its load event. Its
// engine-alone rate is measured on the same page (the benchmark scripts ask
// the programs for it with --print-animation-page).
extern const char kAnimationPage[];

// The runtime's count of a window's painted frames (see entry_points.cpp);
// null when the runtime does not count them.
using PaintedFrames = int (*)(HWND, unsigned*, long long*);
PaintedFrames RuntimePaintedFrames();

// A browser window whose client area, where the page is shown, is
// width x height.
CefRefPtr<CefBrowser> OpenBrowserOfClientSize(CefRefPtr<TestHandler> handler,
                                              const std::string& url, int width, int height);

// Frames painted per second into a window of that client size while the
// page at `url` (kAnimationPage) animates, counted over `seconds` after the
// first second; -1 when the page did not start or the runtime does not count
// its frames.
double PaintedFramesPerSecond(CefRefPtr<TestHandler> handler, const std::string& url, int width,
                              int height, int seconds);

}  // namespace korvac::test
