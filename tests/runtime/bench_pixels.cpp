// Pixel benchmark program (tools/bench-pixels.sh; not a test). One run, in
// a browser window whose client area has the size given, against pages of
// the script's loopback server:
//   - the still text page: once the window holds the page's exact picture,
//     its pixels against the engine's own rendering of the page (a PNG the
//     script made with the engine alone), and the engine's JPEG screencast
//     picture of the same page against that rendering (what the window
//     shows without exact pixels), both as PSNR;
//   - changes of that page, one at a time: from the program's order to
//     the first picture of the change painted into the window (the
//     screencast's own latency, the baseline), and to the exact picture
//     painted;
//   - frames painted into the window while the page runs a CSS animation.
// Prints one "key=value" per line; the script runs the engine alone for its
// figures, aggregates runs and judges.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "include/cef_app.h"
#include "bench_frames.h"
#include "test_client.h"
#include "tests/support/picture_file.h"
#include "tests/support/screen_pictures.h"

namespace korvac::test {
namespace {

using ExactPicture = int (*)(HWND, long long*);

struct Options {
  std::string base;         // the script's server
  std::string png, jpeg;    // the engine's own pictures of /still
  std::wstring window_bmp;  // where the window's picture is saved
  int width = 1614, height = 936;  // the window's client area
  int changes = 10;
  int fps_seconds = 5;
};

// 0xRRGGBB pixels, rows from the top; empty when the file cannot be read.
std::vector<uint32_t> ReadPicture(const std::string& path, int width, int height) {
  std::ifstream file(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  int w = 0, h = 0;
  std::vector<uint32_t> out = DecodePicture(bytes, &w, &h);
  if (w != width || h != height) out.clear();
  return out;
}

// The script's figure: 99 stands for identical pictures.
double PrintedPsnr(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  return std::min(Psnr(a, b), 99.0);
}

double Median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

int Run(const Options& options, PaintedFrames painted, ExactPicture exact) {
  CefRefPtr<TestHandler> handler = new TestHandler();
  auto exact_at = [exact](HWND hwnd) {
    long long at = 0;
    return exact(hwnd, &at) == 1 ? at : 0;
  };

  // The still page.
  CefRefPtr<CefBrowser> still =
      OpenBrowserOfClientSize(handler, options.base + "/still", options.width, options.height);
  // The page reports its viewport's size at its load event.
  const std::string loaded =
      "still|" + std::to_string(options.width) + "x" + std::to_string(options.height);
  if (!still || !RunUntil([&] { return Record().HasReport(loaded); }, 60000)) {
    fprintf(stderr, "the still page did not load\n");
    return 1;
  }
  HWND hwnd = still->GetHost()->GetWindowHandle();
  RECT client{};
  GetClientRect(hwnd, &client);
  printf("client=%ldx%ld\n", client.right, client.bottom);
  if (client.right != options.width || client.bottom != options.height) {
    fprintf(stderr, "the window's client area is not %dx%d\n", options.width, options.height);
    return 1;
  }
  const std::vector<uint32_t> engine = ReadPicture(options.png, options.width, options.height);
  const std::vector<uint32_t> lossy = ReadPicture(options.jpeg, options.width, options.height);
  SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // Read while the same exact picture is shown before and after: a picture
  // of a page still settling may replace it meanwhile.
  std::vector<uint32_t> window;
  for (int tries = 0; tries < 20 && window.empty(); ++tries) {
    if (!RunUntil([&] { return exact_at(hwnd) != 0; }, 30000)) {
      fprintf(stderr, "the still page's exact picture did not come\n");
      return 1;
    }
    const long long shown = exact_at(hwnd);
    RunUntil([] { return false; }, 300);  // the windows below repaint
    window = CapturePixels(hwnd, client);
    if (exact_at(hwnd) != shown) window.clear();
  }
  SetWindowPos(hwnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  if (!options.window_bmp.empty()) SaveBmp(options.window_bmp, client.right, client.bottom, window);
  printf("psnr_window=%.2f\npsnr_jpeg=%.2f\n", PrintedPsnr(window, engine), PrintedPsnr(lossy, engine));
  fflush(stdout);

  // Changes, each once the one before is exact.
  std::vector<double> first_ms, exact_ms, settle_ms;
  for (int i = 1; i <= options.changes; ++i) {
    if (!RunUntil([&] { return exact_at(hwnd) != 0; }, 10000)) break;
    RunUntil([] { return false; }, 200);
    unsigned frames = 0;
    long long at = 0;
    painted(hwnd, &frames, &at);
    const double ordered = Now();
    still->GetMainFrame()->ExecuteJavaScript("change(" + std::to_string(i) + ")", "", 0);
    unsigned now_frames = frames;
    if (!RunUntil([&] { return painted(hwnd, &now_frames, &at) && now_frames != frames; }, 10000))
      break;
    const double first = CounterToMs(at);
    if (!RunUntil([&] { return exact_at(hwnd) != 0; }, 10000)) break;
    const double done = CounterToMs(exact_at(hwnd));
    first_ms.push_back(first - ordered);
    exact_ms.push_back(done - ordered);
    settle_ms.push_back(done - first);
  }
  printf("changes=%zu\nfirst_picture_ms=%.1f\nexact_picture_ms=%.1f\nchange_to_exact_ms=%.1f\n"
         "change_to_exact_max_ms=%.1f\n",
         settle_ms.size(), Median(first_ms), Median(exact_ms), Median(settle_ms),
         settle_ms.empty() ? -1 : *std::max_element(settle_ms.begin(), settle_ms.end()));
  fflush(stdout);
  CloseAll(handler);

  // Frames painted while the page animates.
  const double fps = PaintedFramesPerSecond(handler, options.base + "/anim", options.width,
                                            options.height, options.fps_seconds);
  printf("fps=%.1f\n", fps);
  fflush(stdout);
  CloseAll(handler);
  return 0;
}

}  // namespace
}  // namespace korvac::test

int main(int argc, char** argv) {
  using namespace korvac::test;
  if (argc == 2 && !strcmp(argv[1], "--print-animation-page")) {
    fputs(kAnimationPage, stdout);
    return 0;
  }
  Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    const char* value = argv[i + 1];
    if (name == "--base") options.base = value;
    else if (name == "--png") options.png = value;
    else if (name == "--jpeg") options.jpeg = value;
    else if (name == "--window-bmp") options.window_bmp = std::wstring(value, value + strlen(value));
    else if (name == "--size") sscanf(value, "%dx%d", &options.width, &options.height);
    else if (name == "--changes") options.changes = atoi(value);
    else if (name == "--fps-seconds") options.fps_seconds = atoi(value);
  }
  if (options.base.empty() || options.width < 100 || options.height < 100 ||
      options.changes < 1 || options.fps_seconds < 1) {
    fprintf(stderr,
            "usage: bench_pixels --base URL --png FILE --jpeg FILE [--size WxH] [--changes N] "
            "[--fps-seconds S]\n");
    return 2;
  }
  CefRefPtr<TestApp> app = new TestApp(0);
  CefMainArgs args(GetModuleHandleW(nullptr));
  if (CefExecuteProcess(args, app.get(), nullptr) >= 0) return 0;
  CefSettings settings = TestSettings(TestProfile(L"bench-pixels"));
  settings.log_severity = LOGSEVERITY_WARNING;
  HMODULE runtime = GetModuleHandleW(L"libcef.dll");
  const PaintedFrames painted = RuntimePaintedFrames();
  auto exact = reinterpret_cast<ExactPicture>(
      reinterpret_cast<void*>(GetProcAddress(runtime, "korvac_exact_picture")));
  if (!painted || !exact) {
    fprintf(stderr, "libcef.dll does not tell its painted and exact pictures\n");
    return 1;
  }
  if (!CefInitialize(args, settings, app.get(), nullptr)) {
    fprintf(stderr, "CefInitialize failed\n");
    return 1;
  }
  const int status = Run(options, painted, exact);
  CefShutdown();
  return status;
}
