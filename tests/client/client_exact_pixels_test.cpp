// A still page in the client's window holds the engine's own pixels: the
// window's picture of a page of small Latin and Chinese text in several
// colours, read back from the window, against a rendering of the same page
// at the same viewport by the same engine run on its own (headless, in the
// same process mode and language), compared by PSNR.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "client_run.h"
#include "common/text.h"
#include "common/unique_handle.h"
#include "e2e_support.h"
#include "tests/support/host_processes.h"
#include "tests/support/loopback_server.h"
#include "tests/support/picture_file.h"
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
  Pixels out;
  out.rgb = x::DecodePicture(ReadFileText(path), &out.width, &out.height);
  return out;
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
  korvac::UniqueHandle thread(pi.hThread);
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

class ClientExactPixelsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.SetPage("/", PageFile("still-text.html"));
    server_.SetPage("/agent.js", PageFile("agent.js"), "text/javascript");
    ASSERT_TRUE(run_.Start(L"ignore-update " + HostRule(server_.port())));
    loaded_ = server_.WaitForReportStartingWith("still|", 60s);
    ASSERT_TRUE(loaded_);
    const std::vector<HWND> windows = run_.WaitForWindows(1, 10s);
    ASSERT_EQ(windows.size(), 1u);
    window_ = windows[0];
  }

  // The window's picture against the engine's own rendering of the page at
  // the window's size, once the page has long been still. Looked at a few
  // times, as the window may be repainting.
  void ExpectEnginesOwnPixels(const wchar_t* name) {
    RECT client{};
    GetClientRect(window_, &client);
    const std::wstring png = run_.folder() + name + L"-engine.png";
    DeleteFileW(png.c_str());
    ASSERT_TRUE(EngineRendering("http://127.0.0.1:" + std::to_string(server_.port()) + "/",
                                client.right, client.bottom, run_.folder(), png));
    const Pixels engine = ReadPng(png);
    ASSERT_EQ(engine.width, client.right);
    ASSERT_EQ(engine.height, client.bottom);
    double psnr = 0;
    Pixels window;
    for (int i = 0; i < 20 && psnr < kExactPsnr; ++i) {
      if (i) std::this_thread::sleep_for(250ms);
      window = ReadWindow(window_);
      ASSERT_EQ(window.rgb.size(), engine.rgb.size());
      psnr = x::Psnr(window.rgb, engine.rgb);
    }
    if (psnr < kExactPsnr) {
      x::SaveBmp(run_.folder() + name + L"-window.bmp", window.width, window.height, window.rgb);
      x::SaveBmp(run_.folder() + name + L"-engine.bmp", engine.width, engine.height, engine.rgb);
    }
    EXPECT_GE(psnr, kExactPsnr) << "pictures in " << korvac::WideToUtf8(run_.folder());
    std::printf("%ls: window against the engine's own rendering: PSNR %.1f dB\n", name, psnr);
  }

  LoopbackServer server_;
  ClientRun run_{L"exact-pixels"};
  std::optional<std::string> loaded_;
  HWND window_ = nullptr;
};

TEST_F(ClientExactPixelsTest, AStillPageHoldsTheEnginesOwnPixels) {
  RECT client{};
  GetClientRect(window_, &client);
  // The page's viewport is the window's client area.
  ASSERT_EQ(*loaded_, "still|" + std::to_string(client.right) + "x" + std::to_string(client.bottom));
  ExpectEnginesOwnPixels(L"start");
  EXPECT_EQ(run_.CloseAndWait(30s), std::optional<DWORD>(0));
}

// The exact picture is taken whenever the page has been still for a moment,
// so window sizes change while one is on its way. The page's viewport
// follows the window, each size once and in order, never back to an older
// one (which would close the page's open lists and menus and move what the
// user is about to click), and the page ends up exact at its new size.
TEST_F(ClientExactPixelsTest, AWindowResizedWhileThePageIsStillGivesThePageEachSizeOnce) {
  RECT w{};
  GetWindowRect(window_, &w);
  RECT client{};
  GetClientRect(window_, &client);
  std::vector<std::string> sizes;
  for (int step = 1; step <= 12; ++step) {
    // Paused for a varying while after the page took its new size, so that
    // some resizes come while the still page's picture is being taken.
    std::this_thread::sleep_for(std::chrono::milliseconds(40 * (step % 6) + 30));
    SetWindowPos(window_, nullptr, 0, 0, w.right - w.left - 8 * step, w.bottom - w.top - 4 * step,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    const std::string size = std::to_string(client.right - 8 * step) + "x" +
                             std::to_string(client.bottom - 4 * step);
    sizes.push_back("resize|" + size);
    ASSERT_TRUE(server_.WaitForReportStartingWith(sizes.back(), 30s)) << size;
  }
  // Long after the last one, the page has heard of every size once.
  std::this_thread::sleep_for(2s);
  std::vector<std::string> heard;
  for (const std::string& report : server_.Reports())
    if (report.rfind("resize|", 0) == 0) heard.push_back(report);
  EXPECT_EQ(heard, sizes);
  ExpectEnginesOwnPixels(L"resized");
  EXPECT_EQ(run_.CloseAndWait(30s), std::optional<DWORD>(0));
}

}  // namespace
}  // namespace korvac_test
