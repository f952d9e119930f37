// The skin toolkit's painting benchmark (tools/bench-skin.sh): a window
// shaped like the installer's (541 x 402, about 30 controls, alpha
// pictures, nine-patches, Chinese text) is repainted in full and compared
// with a plain BitBlt of a 541 x 402 bitmap to the same window, measured in
// the same run; then banner steps (a background picture change with fade
// on the 541 x 355 banner, and the repaint it causes) are timed.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/text.h"
#include "skin/container.h"
#include "skin/control.h"
#include "skin/image_loader.h"
#include "skin/dialog_builder.h"
#include "skin/gdi_handles.h"
#include "skin/markup_values.h"
#include "skin/skin_host.h"
#include "skin/window_wnd.h"
#include "tests/skin/png_writer.h"

using namespace SkinUI;

namespace {

// Text drawn with a host font, as the skins' labels and buttons draw it.
class TextUI : public CControlUI {
 public:
  const char* GetClass() const override { return "BenchTextUI"; }
  void SetAttribute(const char* name, const char* value) override {
    if (std::strcmp(name, "font") == 0) font_ = ParseNumber(value);
    else CControlUI::SetAttribute(name, value);
  }
  void PaintText(HDC dc) override {
    if (text_.empty() || host_ == nullptr) return;
    ScopedSelect font(dc, host_->GetFont(font_));
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, RGB(0x33, 0x33, 0x33));
    std::wstring wide = korvac::AnsiToWide(text_);
    RECT area = item_;
    ::DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &area, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
  }

 private:
  int font_ = -1;
};

class BenchWindow : public CWindowWnd, public IDialogBuilderCallback {
 public:
  explicit BenchWindow(std::string skin) : skin_(std::move(skin)) {}
  CSkinHostUI host;
  // While set, the window paints only this bitmap, with one BitBlt: the
  // baseline of the same paint cycle.
  HDC plain = nullptr;

 protected:
  const char* GetWindowClassName() const override { return "SkinBenchWindow"; }
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override {
    if (message == WM_CREATE) {
      host.Init(GetHWND());
      CDialogBuilder builder;
      CControlUI* root = builder.Create(skin_.c_str(), nullptr, this, &host);
      if (root == nullptr) std::fprintf(stderr, "skin: %s\n", builder.GetLastErrorMessage());
      host.AttachDialog(root);
      return 0;
    }
    if (message == WM_PAINT && plain != nullptr) {
      PAINTSTRUCT ps;
      ::BeginPaint(GetHWND(), &ps);
      ::BitBlt(ps.hdc, 0, 0, 541, 402, plain, 0, 0, SRCCOPY);
      ::EndPaint(GetHWND(), &ps);
      return 0;
    }
    LRESULT result = 0;
    if (host.MessageHandler(message, wparam, lparam, result)) return result;
    return CWindowWnd::HandleMessage(message, wparam, lparam);
  }
  CControlUI* CreateControl(const char* tag) override {
    return std::strcmp(tag, "Text") == 0 ? new TextUI : nullptr;
  }

 private:
  std::string skin_;
};

// A picture with a soft gradient, semi-transparent where `alpha` says.
void WritePicture(const std::string& path, int width, int height, uint32_t base, bool alpha) {
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint32_t a = alpha ? 128 + (x * 127 / std::max(width - 1, 1)) : 255;
      uint32_t r = ((base >> 16) & 0xFF) * (height - y / 2) / height;
      uint32_t g = ((base >> 8) & 0xFF) * (width - x / 3) / width;
      uint32_t b = base & 0xFF;
      pixels[static_cast<size_t>(y) * width + x] = (a << 24) | (r << 16) | (g << 8) | b;
    }
  }
  korvac_test::WritePng(path, width, height, pixels);
}

void Pump() {
  MSG msg;
  while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (!CSkinHostUI::TranslateMessage(&msg)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageA(&msg);
    }
  }
}

double Now() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    ::QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER t;
  ::QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

// CPU time of this process so far (user and kernel), in ms: what the work
// costs no matter how busy the machine is.
double ProcessCpu() {
  FILETIME created, ended, kernel, user;
  ::GetProcessTimes(::GetCurrentProcess(), &created, &ended, &kernel, &user);
  auto ms = [](const FILETIME& t) {
    return static_cast<double>((static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 10000.0;
  };
  return ms(kernel) + ms(user);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

const char kSkin[] = R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="541,402" caption="0,0,0,100" roundcorner="4,4" mininfo="541,402" bktrans="true">
  <Font name="新宋体" size="12"/><Font name="新宋体" size="12" bold="true"/>
  <Font name="新宋体" size="14"/><Font name="新宋体" size="14" bold="true"/>
  <Font name="新宋体" size="12" underline="true"/>
  <VerticalLayout bkimage="file='bench_bg.png'">
    <HorizontalLayout name="wheel" height="355" bkimage="file='bench_banner1.png' fade='0'">
      <VerticalLayout name="browsedirbg" float="true" pos="15,112,533,221"
                      bkimage="file='bench_panel.png' corner='4,4,4,4'">
        <Text float="true" pos="20,15,120,35" font="2" text="安装目录"/>
        <Control float="true" pos="120,12,420,38" bkimage="file='bench_panel.png' corner='4,4,4,4'"/>
        <Control float="true" pos="430,12,470,38" bkimage="file='bench_sprite.png' source='0,0,148,40'"/>
        <Text float="true" pos="20,60,360,80" text="所需空间: 193.0M  可用空间: 57G"/>
        <Text float="true" pos="380,60,500,80" font="1" text="恢复默认路径"/>
      </VerticalLayout>
      <VerticalLayout name="progressbg" float="true" pos="0,339,0,0" width="538" height="16"
                      bkimage="file='bench_track.png'">
        <Control float="true" pos="0,2,0,0" width="300" height="11" bkimage="file='bench_fore.png' dest='0,0,300,11'"/>
      </VerticalLayout>
    </HorizontalLayout>
    <VerticalLayout/>
    <HorizontalLayout height="45">
      <HorizontalLayout name="install_step_1">
        <Text width="200" text="单击“开始安装”表示您接受《"/>
        <Text width="80" font="4" text="用户许可协议"/>
        <Text width="12" text="》"/>
        <Control/>
        <Text width="80" font="4" text="自定义安装"/>
        <Text width="40" font="4" text="返回" visible="false"/>
        <Control width="148" height="40" bkimage="file='bench_sprite.png' source='0,0,148,40'"/>
      </HorizontalLayout>
      <HorizontalLayout name="install_step_2" visible="false"><Text text="正在复制新文件"/></HorizontalLayout>
      <HorizontalLayout name="install_step_3" visible="false">
        <Text text="安装已完成"/><Control width="148" height="40" bkimage="file='bench_sprite.png' source='0,40,148,80'"/>
      </HorizontalLayout>
    </HorizontalLayout>
  </VerticalLayout>
</Window>
)";

}  // namespace

int main(int argc, char** argv) {
  int repaints = 200;
  int steps = 300;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--repaints") == 0) repaints = std::max(10, std::atoi(argv[++i]));
    else if (std::strcmp(argv[i], "--steps") == 0) steps = std::max(10, std::atoi(argv[++i]));
  }
  WritePicture("bench_bg.png", 541, 402, 0xF0F4FA, false);
  WritePicture("bench_banner1.png", 541, 355, 0x3080E0, true);
  WritePicture("bench_banner2.png", 541, 355, 0xE08030, true);
  WritePicture("bench_panel.png", 40, 40, 0xFFFFFF, true);
  WritePicture("bench_sprite.png", 148, 160, 0x20A040, false);
  WritePicture("bench_track.png", 538, 16, 0xD0D0D0, false);
  WritePicture("bench_fore.png", 538, 11, 0x40C060, false);

  CSkinHostUI::SetInstance(::GetModuleHandleA(nullptr));
  BenchWindow window(kSkin);
  window.Create(nullptr, "skin bench", WS_POPUP | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0, 0, 0, 800, 572);
  window.ShowWindow(true);
  for (int i = 0; i < 100 && window.host.GetRoot() != nullptr; ++i) {
    Pump();
    ::Sleep(10);
  }
  HWND hwnd = window.GetHWND();
  RECT client;
  ::GetClientRect(hwnd, &client);
  std::printf("window %ldx%ld\n", client.right, client.bottom);

  // A full repaint through the window's paint cycle, against the same
  // cycle that only BitBlts a 541 x 402 bitmap, alternating.
  HDC window_dc = ::GetDC(hwnd);
  UniqueMemoryDc memory(::CreateCompatibleDC(window_dc));
  UniqueGdiObject bitmap(::CreateCompatibleBitmap(window_dc, 541, 402));
  ::ReleaseDC(hwnd, window_dc);
  ScopedSelect select(memory.get(), bitmap.get());
  ::PatBlt(memory.get(), 0, 0, 541, 402, WHITENESS);
  auto repaint = [hwnd] {
    const double start = Now();
    ::InvalidateRect(hwnd, nullptr, FALSE);
    ::UpdateWindow(hwnd);
    ::GdiFlush();
    return Now() - start;
  };
  std::vector<double> blits, fulls, banners, own_full, own_banner;
  double blit_cpu = 0;
  double full_cpu = 0;
  for (int round = 0; round < repaints + 20; ++round) {
    window.plain = memory.get();
    double cpu = ProcessCpu();
    const double blit = repaint();
    if (round >= 20) blit_cpu += ProcessCpu() - cpu;
    window.plain = nullptr;
    cpu = ProcessCpu();
    const double full = repaint();
    if (round >= 20) full_cpu += ProcessCpu() - cpu;
    if (round >= 20) {  // warm-up
      blits.push_back(blit);
      fulls.push_back(full);
    }
    Pump();
  }
  blit_cpu /= repaints;
  full_cpu /= repaints;

  // Our own share: the tree painted into a 32-bit bitmap, as the paint
  // pass does into its offscreen bitmap, without the window system.
  uint32_t* bits = nullptr;
  UniqueGdiObject canvas = CreatePremultipliedBitmap(541, 402, &bits);
  UniqueMemoryDc canvas_dc(::CreateCompatibleDC(nullptr));
  ScopedSelect canvas_select(canvas_dc.get(), canvas.get());
  const RECT whole{0, 0, 541, 402};
  const RECT banner_area{0, 0, 541, 355};
  for (int round = 0; round < repaints; ++round) {
    double start = Now();
    window.host.GetRoot()->DoPaint(canvas_dc.get(), whole);
    ::GdiFlush();
    own_full.push_back(Now() - start);
    start = Now();
    window.host.GetRoot()->DoPaint(canvas_dc.get(), banner_area);
    ::GdiFlush();
    own_banner.push_back(Now() - start);
  }

  // Banner steps as the installer makes them, 10 steps of fade per picture.
  CControlUI* wheel = window.host.FindControl("wheel");
  int step = 0;
  char image[96];
  double banner_cpu = 0;
  for (int round = 0; round < steps + 20; ++round) {
    const double cpu = ProcessCpu();
    step = step >= 980 ? 0 : step + 10;
    const bool first = step < 500;
    const int limit_low = first ? 490 : 990;
    const int limit_high = first ? 250 : 750;
    const int fade = step < limit_high ? step % 250 : (limit_low - step) % 250;
    std::snprintf(image, sizeof(image), "file='%s' fade='%d'", first ? "bench_banner1.png" : "bench_banner2.png",
                  fade < 0 ? 0 : fade);
    double start = Now();
    if (step == 0) {
      window.host.RemoveAllImages();
      window.host.ReloadImages();
    }
    wheel->SetBkImage(image);
    ::UpdateWindow(hwnd);
    ::GdiFlush();
    double elapsed = Now() - start;
    if (round >= 20) {
      banners.push_back(elapsed);
      banner_cpu += ProcessCpu() - cpu;
    }
    Pump();
  }

  if (std::getenv("BENCH_SKIN_DETAIL") != nullptr) {
    // Where a full repaint's time goes: each control painted (with what it
    // holds) into a memory bitmap.
    uint32_t* bits = nullptr;
    UniqueGdiObject canvas = CreatePremultipliedBitmap(541, 402, &bits);
    UniqueMemoryDc canvas_dc(::CreateCompatibleDC(nullptr));
    ScopedSelect canvas_select(canvas_dc.get(), canvas.get());
    RECT all{0, 0, 541, 402};
    std::vector<CControlUI*> order;
    std::vector<CControlUI*> todo{window.host.GetRoot()};
    while (!todo.empty()) {
      CControlUI* c = todo.back();
      todo.pop_back();
      order.push_back(c);
      if (auto* box = static_cast<IContainerUI*>(c->GetInterface("IContainer"))) {
        for (int i = 0; i < box->GetCount(); ++i) todo.push_back(box->GetItemAt(i));
      }
    }
    for (CControlUI* c : order) {
      if (c->GetWidth() == 0 || c->GetHeight() == 0) continue;
      constexpr int kTimes = 100;
      const double cpu = ProcessCpu();
      for (int i = 0; i < kTimes; ++i) c->DoPaint(canvas_dc.get(), all);
      ::GdiFlush();
      std::printf("  %-18s %-14s %4ldx%-4ld CPU %.3f ms\n", c->GetClass(), c->GetName().c_str(),
                  c->GetPos().right - c->GetPos().left, c->GetPos().bottom - c->GetPos().top,
                  (ProcessCpu() - cpu) / kTimes);
    }
  }

  const double blit = Median(blits);
  const double full = Median(fulls);
  const double banner = Median(banners);
  banner_cpu /= steps;
  std::printf("paint cycle, one BitBlt of 541x402:  median %.3f ms, CPU %.3f ms\n", blit, blit_cpu);
  std::printf("paint cycle, full skin repaint:      median %.3f ms, CPU %.3f ms (ratio to the BitBlt %.2f)\n",
              full, full_cpu, full / blit);
  std::printf("  of which painting the tree:        median %.3f ms\n", Median(own_full));
  std::printf("  painting the banner area alone:    median %.3f ms\n", Median(own_banner));
  std::printf("banner step 541x355:    median %.3f ms, 90th percentile %.3f ms\n", banner,
              [&] {
                std::vector<double> v = banners;
                std::sort(v.begin(), v.end());
                return v[v.size() * 9 / 10];
              }());
  std::printf("banner step CPU:        %.3f ms a step (this process, mean)\n", banner_cpu);
  std::printf("banner at 10 steps/s:   %.2f %% of one core by CPU time, %.2f %% by median wall time "
              "(goal under 1 %%, under 1 ms a step): %s\n",
              banner_cpu * 10 / 1000 * 100, banner * 10 / 1000 * 100, banner_cpu < 1.0 ? "met" : "missed");
  ::DestroyWindow(hwnd);
  return 0;
}
