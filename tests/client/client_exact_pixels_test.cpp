// A still page in the client's window holds the engine's own pixels: the
// window's picture of a page of small Latin and Chinese text in several
// colours, read back from the window, against a rendering of the same page
// at the same viewport by the same engine run on its own (headless, in the
// same process mode and language), compared by PSNR.
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "client_run.h"
#include "common/text.h"
#include "common/unique_handle.h"
#include "e2e_support.h"
#include "stb_image.h"
#include "tests/support/host_processes.h"
#include "tests/support/loopback_server.h"
#include "tests/support/screen_pictures.h"

namespace korvac_test {
namespace {

using namespace std::chrono_literals;
namespace x = korvac::test;

// The lowest PSNR taken as the engine's own pixels; the screencast's JPEG
// pictures of this page measure below 30.
constexpr double kExactPsnr = 45.0;

// Pixels as 0xRRGGBB, rows from the top.
struct Pixels {
  int width = 0, height = 0;
  std::vector<uint32_t> rgb;
};

// The client area of the window as the screen shows it, the window raised
// above any other first. (PrintWindow cannot be used: under Wine it hands
// the test's device context to the client's process, where it means nothing.)
Pixels ReadWindow(HWND window) {
  HWND top = GetAncestor(window, GA_ROOT);
  SetWindowPos(top, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  std::this_thread::sleep_for(300ms);  // the windows below repaint
  RECT client{};
  GetClientRect(window, &client);
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  Pixels out;
  out.width = client.right;
  out.height = client.bottom;
  out.rgb = x::CapturePixels(nullptr, RECT{origin.x, origin.y, origin.x + out.width,
                                           origin.y + out.height});
  SetWindowPos(top, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  return out;
}

Pixels ReadPng(const std::wstring& path) {
  const std::string bytes = ReadFileText(path);
  Pixels out;
  int channels = 0;
  stbi_uc* rgb = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                       static_cast<int>(bytes.size()), &out.width, &out.height,
                                       &channels, 3);
  if (!rgb) return {};
  const size_t count = static_cast<size_t>(out.width) * out.height;
  out.rgb.resize(count);
  for (size_t i = 0; i < count; ++i)
    out.rgb[i] = (uint32_t{rgb[i * 3]} << 16) | (uint32_t{rgb[i * 3 + 1]} << 8) | rgb[i * 3 + 2];
  stbi_image_free(rgb);
  return out;
}

// Over the three colour channels; infinity for identical pictures.
double Psnr(const Pixels& a, const Pixels& b) {
  double sum = 0;
  for (size_t i = 0; i < a.rgb.size() && i < b.rgb.size(); ++i) {
    for (int shift : {16, 8, 0}) {
      const double d = static_cast<double>((a.rgb[i] >> shift) & 0xFF) - ((b.rgb[i] >> shift) & 0xFF);
      sum += d * d;
    }
  }
  if (sum == 0) return INFINITY;
  return 10 * std::log10(255.0 * 255.0 / (sum / (3.0 * static_cast<double>(a.rgb.size()))));
}

// The engine on its own renders the address at the viewport size into a
// PNG file, through engine_rendering.py (a Linux program, started through
// Wine like the runtime starts the engine).
bool EngineRendering(const std::string& url, int width, int height, const std::wstring& folder,
                     const std::wstring& png) {
  std::wstring line = L"python3 " KORVAC_ENGINE_RENDERING L" " + korvac::Utf8ToWide(url) + L" " +
                      std::to_wstring(width) + L" " + std::to_wstring(height) + L" " +
                      korvac::Utf8ToWide(x::UnixPath(png)) + L" " +
                      korvac::Utf8ToWide(x::UnixPath(folder + L"engine-profile"));
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(L"Z:\\usr\\bin\\python3", line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &si, &pi))
    return false;
  if (pi.hThread) CloseHandle(pi.hThread);
  korvac::UniqueHandle process(pi.hProcess);
  // Wine gives no handle for a Linux program: the file tells.
  for (int i = 0; i < 1200; ++i) {
    if (GetFileAttributesW(png.c_str()) != INVALID_FILE_ATTRIBUTES) {
      std::this_thread::sleep_for(1s);  // written whole
      return true;
    }
    std::this_thread::sleep_for(100ms);
  }
  return false;
}

TEST(ClientExactPixelsTest, AStillPageHoldsTheEnginesOwnPixels) {
  LoopbackServer server;
  server.SetPage("/", PageFile("still-text.html"));
  server.SetPage("/agent.js", PageFile("agent.js"), "text/javascript");
  ClientRun run(L"exact-pixels");
  ASSERT_TRUE(run.Start(L"ignore-update " + HostRule(server.port())));
  const std::optional<std::string> loaded = server.WaitForReportStartingWith("still|", 60s);
  ASSERT_TRUE(loaded);
  const std::vector<HWND> windows = run.WaitForWindows(1, 10s);
  ASSERT_EQ(windows.size(), 1u);
  RECT client{};
  GetClientRect(windows[0], &client);
  // The page's viewport is the window's client area.
  ASSERT_EQ(*loaded, "still|" + std::to_string(client.right) + "x" + std::to_string(client.bottom));

  const std::wstring png = run.folder() + L"engine.png";
  ASSERT_TRUE(EngineRendering("http://127.0.0.1:" + std::to_string(server.port()) + "/", client.right,
                              client.bottom, run.folder(), png));
  const Pixels engine = ReadPng(png);
  ASSERT_EQ(engine.width, client.right);
  ASSERT_EQ(engine.height, client.bottom);

  // The page has long been still by now; the window's picture must have
  // become exact. Looked at a few times, as the window may be repainting.
  double psnr = 0;
  Pixels window;
  for (int i = 0; i < 20 && psnr < kExactPsnr; ++i) {
    if (i) std::this_thread::sleep_for(250ms);
    window = ReadWindow(windows[0]);
    ASSERT_EQ(window.rgb.size(), engine.rgb.size());
    psnr = Psnr(window, engine);
  }
  if (psnr < kExactPsnr) {
    x::SaveBmp(run.folder() + L"window.bmp", window.width, window.height, window.rgb);
    x::SaveBmp(run.folder() + L"engine.bmp", engine.width, engine.height, engine.rgb);
  }
  EXPECT_GE(psnr, kExactPsnr) << "pictures in " << korvac::WideToUtf8(run.folder());
  std::printf("window against the engine's own rendering: PSNR %.1f dB\n", psnr);
  EXPECT_EQ(run.CloseAndWait(30s), std::optional<DWORD>(0));
}

}  // namespace
}  // namespace korvac_test
