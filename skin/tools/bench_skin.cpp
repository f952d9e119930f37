// The skin toolkit's painting benchmark (tools/bench-skin.sh): a window
// shaped like the installer's (541 x 402, about 30 controls, alpha
// pictures, nine-patches, Chinese text) is repainted in full and compared
// with a plain BitBlt of a 541 x 402 bitmap to the same window, measured in
// the same run; then banner steps (a background picture change with fade
// on the 541 x 355 banner, and the repaint it causes) are timed. A second
// window holds every control kind the skins use: its full repaint is
// compared with a BitBlt of its area, and the animated GIF button's frame
// step (its timer tick and the repaint) with a BitBlt of the button's area.
#include <windows.h>

#include <algorithm>
#include <utility>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "skin/container.h"
#include "skin/control.h"
#include "skin/image_loader.h"
#include "skin/dialog_builder.h"
#include "skin/gdi_handles.h"
#include "skin/skin_host.h"
#include "skin/button_gif.h"
#include "skin/window_wnd.h"
#include "tests/skin/gif_writer.h"
#include "tests/skin/png_writer.h"

using namespace SkinUI;

namespace {

// Window that builds its skin from XML when it is created and serves as the builder's callback for
// custom tags. Its paint handling switches between the real skin and a one-BitBlt baseline,
// depending on `plain`.
class BenchWindow : public CWindowWnd, public IDialogBuilderCallback {
 public:
  // The skin text is only read when WM_CREATE arrives, so it has to be set here, before Create is
  // called.
  explicit BenchWindow(std::string skin) : skin_(std::move(skin)) {}
  // Owns the built control tree; the benchmarks reach controls through its FindControl and
  // GetRoot.
  CSkinHostUI host;
  // While set, the window paints only this bitmap, with one BitBlt: the
  // baseline of the same paint cycle.
  HDC plain = nullptr;

 protected:
  const char* GetWindowClassName() const override { return "SkinBenchWindow"; }
  // Messages are tried in this order: skin building on WM_CREATE, the baseline paint while `plain`
  // is set, then the host, and last the default window procedure.
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override {
    if (message == WM_CREATE) {
      // The host is bound to this window before the builder runs, and the tree is attached only
      // after it is built.
      host.Init(GetHWND());
      CDialogBuilder builder;
      CControlUI* root = builder.Create(skin_.c_str(), nullptr, this, &host);
      // A failed build is reported on stderr, but the null root is still attached. main's wait
      // loop then stops early, because GetRoot returns null.
      if (root == nullptr) std::fprintf(stderr, "skin: %s\n", builder.GetLastErrorMessage());
      host.AttachDialog(root);
      return 0;
    }
    // Returning here keeps the host from painting the skin, so the time measured is the cost of
    // the paint cycle with a single copy. 541 x 402 matches both the skin's size and the memory
    // bitmap the callers fill.
    if (message == WM_PAINT && plain != nullptr) {
      const korvac::ScopedPaint paint(GetHWND());
      ::BitBlt(paint.dc(), 0, 0, 541, 402, plain, 0, 0, SRCCOPY);  // clipped to the update area
      return 0;
    }
    LRESULT result = 0;
    // If the host handled the message, its result is returned as is. Otherwise the default
    // handling runs.
    if (host.MessageHandler(message, wparam, lparam, result)) return result;
    return CWindowWnd::HandleMessage(message, wparam, lparam);
  }
  // Only the ButtonGif tag used by kControlsSkin gets a control of its own. Every other tag gets
  // nullptr.
  CControlUI* CreateControl(const char* tag) override {
    return std::strcmp(tag, "ButtonGif") == 0 ? new CButtonGifUI : nullptr;
  }

 private:
  std::string skin_;
};

// A picture with a soft gradient, semi-transparent where `alpha` says.
void WritePicture(const std::string& path, int width, int height, uint32_t base, bool alpha) {
  // The pixel count is computed in size_t, so that width times height is not formed in int.
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Alpha ramps from 128 at the left edge to 255 at the right. For width 541: x = 0 gives 128,
      // and x = 540 gives 128 + 127 = 255. The max keeps a one-pixel-wide picture from dividing by
      // zero.
      uint32_t a = alpha ? 128 + (x * 127 / std::max(width - 1, 1)) : 255;
      // Red fades to about half going down. For the banner's 0x30 (48) red and height 355, the
      // last row y = 354 gives 48 * (355 - 177) / 355 = 24.
      uint32_t r = ((base >> 16) & 0xFF) * (height - y / 2) / height;
      // Green loses up to a third from left to right.
      uint32_t g = ((base >> 8) & 0xFF) * (width - x / 3) / width;
      uint32_t b = base & 0xFF;
      // Pixels are packed as 0xAARRGGBB, row by row. The colour channels are not scaled by alpha
      // here.
      pixels[static_cast<size_t>(y) * width + x] = (a << 24) | (r << 16) | (g << 8) | b;
    }
  }
  korvac_test::WritePng(path, width, height, pixels);
}

// Drains every queued message without blocking. The host's TranslateMessage sees each one first,
// and only the ones it does not take are translated and dispatched.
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
  // The counter frequency is read once, on the first call, and kept in a function-local static.
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    ::QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER t;
  ::QueryPerformanceCounter(&t);
  // Gives milliseconds since an arbitrary origin, so only differences between two calls mean
  // anything. For example, a frequency of 10,000,000 and a count of 25,000,000 give 2500 ms.
  return static_cast<double>(t.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

// CPU time of this process so far (user and kernel), in ms: what the work
// costs no matter how busy the machine is.
double ProcessCpu() {
  FILETIME created, ended, kernel, user;
  ::GetProcessTimes(::GetCurrentProcess(), &created, &ended, &kernel, &user);
  auto ms = [](const FILETIME& t) {
    // FILETIME counts 100 ns units, so dividing by 10,000 gives ms. For example, 150,000 units is
    // 15 ms.
    return static_cast<double>((static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 10000.0;
  };
  // Kernel and user time are summed; the creation and exit times are ignored.
  return ms(kernel) + ms(user);
}

// Takes its argument by value, so the caller's vector keeps its order. It needs at least one
// value.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  // For an even count this is the upper of the two middle values. With 4 values it returns index
  // 2, the third smallest.
  return values[values.size() / 2];
}

// Installer-like skin. The names wheel, browsedirbg and progressbg are the ones main looks up.
// Each file= picture is one main writes before the window is created. bench_banner2.png appears
// only later, through SetBkImage.
const char kSkin[] = R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="541,402" caption="0,0,0,100" roundcorner="4,4" mininfo="541,402" bktrans="true">
  <Font name="新宋体" size="12"/><Font name="新宋体" size="12" bold="true"/>
  <Font name="新宋体" size="14"/><Font name="新宋体" size="14" bold="true"/>
  <Font name="新宋体" size="12" underline="true"/>
  <VerticalLayout bkimage="file='bench_bg.png'">
    <HorizontalLayout name="wheel" height="355" bkimage="file='bench_banner1.png' fade='0'">
      <VerticalLayout name="browsedirbg" float="true" pos="15,112,533,221" visible="false"
                      bkimage="file='bench_panel.png' corner='4,4,4,4'">
        <Label float="true" pos="20,15,120,35" font="2" text="安装目录"/>
        <Control float="true" pos="120,12,420,38" bkimage="file='bench_panel.png' corner='4,4,4,4'"/>
        <Control float="true" pos="430,12,470,38" bkimage="file='bench_sprite.png' source='0,0,148,40'"/>
        <Label float="true" pos="20,60,360,80" text="所需空间: 193.0M  可用空间: 57G"/>
        <Button float="true" pos="380,60,500,80" font="1" text="恢复默认路径"/>
      </VerticalLayout>
      <VerticalLayout name="progressbg" float="true" pos="0,339,0,0" width="538" height="16"
                      bkimage="file='bench_track.png'" visible="false">
        <Control float="true" pos="0,2,0,0" width="300" height="11" bkimage="file='bench_fore.png' dest='0,0,300,11'"/>
      </VerticalLayout>
    </HorizontalLayout>
    <VerticalLayout/>
    <HorizontalLayout height="45">
      <HorizontalLayout name="install_step_1">
        <Label width="200" text="单击“开始安装”表示您接受《"/>
        <Button width="80" font="4" text="用户许可协议" textcolor="#FF2080E0"/>
        <Label width="12" text="》"/>
        <Control/>
        <Button width="80" font="4" text="自定义安装"/>
        <Button width="40" font="4" text="返回" visible="false"/>
        <Control width="148" height="40" bkimage="file='bench_sprite.png' source='0,0,148,40'"/>
      </HorizontalLayout>
      <HorizontalLayout name="install_step_2" visible="false"><Label text="正在复制新文件"/></HorizontalLayout>
      <HorizontalLayout name="install_step_3" visible="false">
        <Label text="安装已完成"/><Control width="148" height="40" bkimage="file='bench_sprite.png' source='0,40,148,80'"/>
      </HorizontalLayout>
    </HorizontalLayout>
  </VerticalLayout>
</Window>
)";


// Where a full repaint's time goes: each control painted (with what it
// holds) into a memory bitmap.
void PrintControlTimes(CControlUI* root) {
  uint32_t* bits = nullptr;
  // The paint target is a 541 x 402 bitmap from CreatePremultipliedBitmap, selected into a memory
  // DC that is not tied to any window.
  UniqueGdiObject canvas = CreatePremultipliedBitmap(541, 402, &bits);
  UniqueMemoryDc canvas_dc(::CreateCompatibleDC(nullptr));
  ScopedSelect canvas_select(canvas_dc.get(), canvas.get());
  // The whole window is passed as the paint rectangle, so every control paints all of itself.
  RECT all{0, 0, 541, 402};
  std::vector<CControlUI*> order;
  // Depth-first walk with an explicit stack. Children of a container are pushed in order and
  // popped last first. Only controls that answer GetInterface("IContainer") have their items
  // added.
  std::vector<CControlUI*> todo{root};
  while (!todo.empty()) {
    CControlUI* c = todo.back();
    todo.pop_back();
    order.push_back(c);
    if (auto* box = static_cast<IContainerUI*>(c->GetInterface("IContainer"))) {
      for (int i = 0; i < box->GetCount(); ++i) todo.push_back(box->GetItemAt(i));
    }
  }
  for (CControlUI* c : order) {
    // Controls with zero width or height, such as the hidden panels and steps in kSkin, get no
    // line.
    if (c->GetWidth() == 0 || c->GetHeight() == 0) continue;
    constexpr int kTimes = 100;
    const double cpu = ProcessCpu();
    // Each control is painted 100 times and the CPU time averaged, because one paint is far below
    // the 10 ms steps that process CPU time is read in. A container's DoPaint includes its
    // children, so its figure covers what it holds.
    for (int i = 0; i < kTimes; ++i) c->DoPaint(canvas_dc.get(), all);
    ::GdiFlush();
    std::printf("  %-18s %-14s %4ldx%-4ld CPU %.3f ms\n", c->GetClass(), c->GetName().c_str(),
                c->GetPos().right - c->GetPos().left, c->GetPos().bottom - c->GetPos().top,
                (ProcessCpu() - cpu) / kTimes);
  }
}

// Every control kind the two skins use, as the uninstaller's survey step
// holds them, with the animated button of its side picture.
const char kControlsSkin[] = R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="541,402" bktrans="true">
  <Font name="新宋体" size="12"/><Font name="微软雅黑" size="14"/><Font name="微软雅黑" size="18"/>
  <VerticalLayout bkimage="file='bench_bg.png'">
    <ButtonGif name="gif" float="true" pos="101,123,0,0" width="100" height="56" NormalGifFile="file='bench_anim.gif'"/>
    <Label float="true" pos="220,20,530,60" font="2" text="呜呜呜，主人你不要我了么？" textcolor="#FFFFFFFF"
           enabledeffect="true" enabledstroke="true" strokecolor="#FF2D6CC0" valign="center"/>
    <Label float="true" pos="220,66,530,90" font="1" text="请告诉我们卸载的原因,我们一定改进" align="center"/>
    <CheckBox float="true" pos="220,110,247,129" normalimage="file='bench_sprite.png' source='0,0,27,19'"
              selectedimage="file='bench_sprite.png' source='0,19,27,38'" selected="true"/>
    <Label float="true" pos="252,105,380,135" text="界面不好看"/>
    <CheckBox float="true" pos="220,140,247,159" normalimage="file='bench_sprite.png' source='0,0,27,19'"
              selectedimage="file='bench_sprite.png' source='0,19,27,38'"/>
    <Label float="true" pos="252,135,380,165" text="速度比较慢"/>
    <Label float="true" pos="220,180,530,200" text="其他原因或者你想说的话:"/>
    <RichEdit float="true" pos="220,205,530,260" font="0" inset="4,4,4,4" text="希望能更快一些"
              bkimage="file='bench_panel.png' corner='4,4,4,4'"/>
    <Progress float="true" pos="0,300,0,0" width="538" height="11" foreimage="file='bench_fore.png'" value="60"
              isstretchfore="false"/>
    <Label float="true" pos="10,315,200,335" text="正在卸载..."/>
    <Button float="true" pos="160,350,279,389" text="卸载" textcolor="#FF333333" hottextcolor="#FF2D6CC0"
            normalimage="file='bench_sprite.png' source='0,40,148,80' corner='4,4,4,4'"/>
    <Button float="true" pos="290,350,409,389" text="取消" textcolor="#FF333333"
            normalimage="file='bench_sprite.png' source='0,40,148,80' corner='4,4,4,4'"/>
  </VerticalLayout>
</Window>
)";

// Repaints `area` of the window through its paint cycle; the time it took.
double RepaintArea(HWND hwnd, const RECT* area) {
  // Invalidates without erase, and UpdateWindow delivers WM_PAINT before returning, so the
  // interval covers the whole paint cycle. A null area means the whole client area.
  const double start = Now();
  ::InvalidateRect(hwnd, area, FALSE);
  ::UpdateWindow(hwnd);
  ::GdiFlush();
  return Now() - start;
}

// Second benchmark: writes the GIF the skin names, builds kControlsSkin, and times full repaints
// and GIF frame steps, each against a BitBlt baseline in the same round. It then times the tree
// alone over the button, and prints medians and a CPU budget check.
void BenchControls(int repaints, int steps) {
  // Two frames of a 100 x 56 animation, as the uninstaller's is.
  skintest::GifFrame still = skintest::SolidFrame(100, 56, 0, 10);
  // Both frames start alike. The loop then puts a 36 x 36 square of index 1 at x 20 to 55 in the
  // first and of index 2 at x 44 to 79 in the second, rows 10 to 45, row-major with width 100. The
  // two frames therefore differ, and each step has pixels to redraw.
  skintest::GifFrame moved = skintest::SolidFrame(100, 56, 0, 10);
  for (int y = 10; y < 46; ++y) {
    for (int x = 20; x < 56; ++x) still.indices[y * 100 + x] = 1;
    for (int x = 44; x < 80; ++x) moved.indices[y * 100 + x] = 2;
  }
  // The three palette entries are the colours for indices 0, 1 and 2.
  const std::string gif = skintest::MakeGif(100, 56, {0xF5F7FA, 0xFF8A3D, 0x2D8CF0}, {still, moved});
  // If the file cannot be written, the button ends up with no animation and the check below exits.
  if (FILE* file = std::fopen("bench_anim.gif", "wb")) {
    std::fwrite(gif.data(), 1, gif.size(), file);
    std::fclose(file);
  }

  BenchWindow window(kControlsSkin);
  window.Create(nullptr, "skin bench controls", WS_POPUP | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0, 0, 0, 800, 572);
  window.ShowWindow(true);
  // About 200 ms of pumping lets creation, layout and the first paints finish before anything is
  // timed.
  for (int i = 0; i < 20; ++i) {
    Pump();
    ::Sleep(10);
  }
  const UniqueWindow destroy(window.GetHWND());
  const HWND hwnd = window.GetHWND();
  auto* button = static_cast<CButtonGifUI*>(window.host.FindControl("gif"));
  // Every GIF figure depends on the animation, so the run stops with exit code 1 without it.
  if (button == nullptr || button->GetGifHandler() == nullptr) {
    std::fprintf(stderr, "the GIF button has no animation\n");
    std::exit(1);
  }
  UniqueMemoryDc memory;
  UniqueGdiObject bitmap;
  {
    // The window DC is only needed to make a compatible DC and bitmap, and it is released at the
    // end of this block. The bitmap outlives it.
    const korvac::WindowDc window_dc(hwnd);
    memory.reset(::CreateCompatibleDC(window_dc.get()));
    bitmap.reset(::CreateCompatibleBitmap(window_dc.get(), 541, 402));
  }
  ScopedSelect select(memory.get(), bitmap.get());
  ::PatBlt(memory.get(), 0, 0, 541, 402, WHITENESS);

  // The timer tick as the host delivers it, and the repaint it asks for.
  const RECT gif_area = button->GetPos();
  // The tick is built by hand and handed straight to the button's Event, with the button's own
  // timer id. The step then times the frame advance and the repaint UpdateWindow forces, without
  // waiting for a real timer.
  InputEventUI tick;
  tick.type = kEventTimer;
  tick.sender = button;
  tick.wparam = CButtonGifUI::kTimerId;
  auto step = [&] {
    const double start = Now();
    button->Event(tick);
    ::UpdateWindow(hwnd);
    ::GdiFlush();
    return Now() - start;
  };

  std::vector<double> blits, fulls, gif_blits, gif_steps;
  double step_cpu = 0;
  // Runs max(repaints, steps) plus 20 rounds, the first 20 untimed. With 200 and 300, there are
  // 320 rounds: the repaint lists get rounds 20 to 219, and the GIF lists rounds 20 to 319.
  for (int round = 0; round < std::max(repaints, steps) + 20; ++round) {
    // Within each round, the two baselines run first with `plain` set, then the full repaint, then
    // the frame step. Every comparison shares the same moment's machine load.
    window.plain = memory.get();
    const double blit = RepaintArea(hwnd, nullptr);
    const double gif_blit = RepaintArea(hwnd, &gif_area);
    window.plain = nullptr;
    const double full = RepaintArea(hwnd, nullptr);
    // CPU time is taken around the frame step only.
    const double cpu = ProcessCpu();
    const double frame = step();
    if (round >= 20) {  // warm-up
      if (round - 20 < repaints) {
        blits.push_back(blit);
        fulls.push_back(full);
      }
      if (round - 20 < steps) {
        gif_blits.push_back(gif_blit);
        gif_steps.push_back(frame);
        step_cpu += ProcessCpu() - cpu;
      }
    }
    // Drains whatever the round left queued before the next round.
    Pump();
  }
  // Averages over the recorded steps; main keeps steps at 10 or more.
  step_cpu /= steps;

  // Our own share of a frame step: the tree painted over the button's area
  // into a 32-bit bitmap, as the paint pass does into its offscreen one.
  uint32_t* bits = nullptr;
  UniqueGdiObject canvas = CreatePremultipliedBitmap(541, 402, &bits);
  UniqueMemoryDc canvas_dc(::CreateCompatibleDC(nullptr));
  ScopedSelect canvas_select(canvas_dc.get(), canvas.get());
  std::vector<double> own;
  // Paints only the button's area of the tree, straight into the offscreen bitmap, so
  // window-system cost is left out of this figure.
  for (int round = 0; round < steps; ++round) {
    const double start = Now();
    window.host.GetRoot()->DoPaint(canvas_dc.get(), gif_area);
    ::GdiFlush();
    own.push_back(Now() - start);
  }

  const double blit = Median(blits), full = Median(fulls), gif_blit = Median(gif_blits), frame = Median(gif_steps);
  std::printf("every control kind, one BitBlt 541x402: median %.3f ms\n", blit);
  std::printf("every control kind, full repaint:       median %.3f ms (ratio to the BitBlt %.2f)\n", full,
              full / blit);
  std::printf("GIF button 100x56, one BitBlt:          median %.3f ms\n", gif_blit);
  std::printf("GIF frame step (tick and repaint):      median %.3f ms (ratio to the BitBlt %.2f), CPU %.3f ms\n",
              frame, frame / gif_blit, step_cpu);
  std::printf("  of which painting the tree there:     median %.3f ms\n", Median(own));
  if (std::getenv("BENCH_SKIN_DETAIL") != nullptr) PrintControlTimes(window.host.GetRoot());
  // Per-step ms times 10 steps a second, divided by 1000 ms and times 100, gives the percentage of
  // one core. For example, 0.4 ms gives 0.4 %. The 1 % goal is 1 ms a step, hence the step_cpu <
  // 1.0 test.
  std::printf("GIF at 10 frames/s:     %.2f %% of one core by CPU time, %.2f %% by median wall time "
              "(goal under 1 %%): %s\n",
              step_cpu * 10 / 1000 * 100, frame * 10 / 1000 * 100, step_cpu < 1.0 ? "met" : "missed");
}

}  // namespace

// Runs the installer-skin benchmarks (full repaint, tree alone, banner steps) and then
// BenchControls.
int main(int argc, char** argv) {
  int repaints = 200;
  int steps = 300;
  bool banner_only = false;  // for a profiler: the banner steps alone
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--banner-only") == 0) banner_only = true;
    // A value flag needs a following argument, so a trailing --repaints or --steps is ignored.
    // --banner-only is checked before this break, so it works even as the last argument.
    if (i + 1 >= argc) break;
    // Both counts are held at 10 or more. A non-number reads as 0 from atoi and becomes 10.
    if (std::strcmp(argv[i], "--repaints") == 0) repaints = std::max(10, std::atoi(argv[++i]));
    else if (std::strcmp(argv[i], "--steps") == 0) steps = std::max(10, std::atoi(argv[++i]));
  }
  // Pictures are written before the window is created, because the skin loads them while it is
  // being built.
  WritePicture("bench_bg.png", 541, 402, 0xF0F4FA, false);
  WritePicture("bench_banner1.png", 541, 355, 0x3080E0, true);
  WritePicture("bench_banner2.png", 541, 355, 0xE08030, true);
  WritePicture("bench_panel.png", 40, 40, 0xFFFFFF, true);
  WritePicture("bench_sprite.png", 148, 160, 0x20A040, false);
  WritePicture("bench_track.png", 538, 16, 0xD0D0D0, false);
  WritePicture("bench_fore.png", 538, 11, 0x40C060, false);

  // The module instance is given to the host before any skin window is created.
  CSkinHostUI::SetInstance(::GetModuleHandleA(nullptr));
  BenchWindow window(kSkin);
  window.Create(nullptr, "skin bench", WS_POPUP | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0, 0, 0, 800, 572);
  window.ShowWindow(true);
  // Pumps up to 100 times, 10 ms apart, and stops early once GetRoot returns null.
  for (int i = 0; i < 100 && window.host.GetRoot() != nullptr; ++i) {
    Pump();
    ::Sleep(10);
  }
  UniqueWindow destroy(window.GetHWND());
  HWND hwnd = window.GetHWND();
  RECT client;
  ::GetClientRect(hwnd, &client);
  // Shows whether the client area came out at the skin's 541 x 402.
  std::printf("window %ldx%ld\n", client.right, client.bottom);

  // A full repaint through the window's paint cycle, against the same
  // cycle that only BitBlts a 541 x 402 bitmap, alternating.
  UniqueMemoryDc memory;
  UniqueGdiObject bitmap;
  {
    const korvac::WindowDc window_dc(hwnd);
    memory.reset(::CreateCompatibleDC(window_dc.get()));
    bitmap.reset(::CreateCompatibleBitmap(window_dc.get(), 541, 402));
  }
  ScopedSelect select(memory.get(), bitmap.get());
  ::PatBlt(memory.get(), 0, 0, 541, 402, WHITENESS);
  // Same cycle as RepaintArea over the whole client area.
  auto repaint = [hwnd] {
    const double start = Now();
    ::InvalidateRect(hwnd, nullptr, FALSE);
    ::UpdateWindow(hwnd);
    ::GdiFlush();
    return Now() - start;
  };
  std::vector<double> blits, fulls, own_full, own_banner;
  double blit_cpu = 0;
  double full_cpu = 0;
  // Alternates baseline and full repaint in each round. The first 20 rounds are untimed, and CPU
  // totals cover only the recorded rounds, so dividing by repaints gives a per-repaint mean.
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
  // Same offscreen setup as PrintControlTimes. The tree is painted whole and then over the banner
  // only, without the window system.
  UniqueGdiObject canvas = CreatePremultipliedBitmap(541, 402, &bits);
  UniqueMemoryDc canvas_dc(::CreateCompatibleDC(nullptr));
  ScopedSelect canvas_select(canvas_dc.get(), canvas.get());
  const RECT whole{0, 0, 541, 402};
  // 355 is the wheel's height in kSkin.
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

  // Banner steps as the installer makes them, 10 steps of fade per picture:
  // as its window starts (folder and progress panels hidden), then with
  // both panels shown over the banner. Each step is followed by the
  // baseline: the same paint cycle over the banner's area with one BitBlt.
  CControlUI* wheel = window.host.FindControl("wheel");
  // The banner's rectangle in the window, used for the baseline BitBlt after each step.
  const RECT banner_rect = wheel->GetPos();
  // Per-step figures of one banner run. The CPU figures are means; median and p90 are wall times.
  struct BannerFigures {
    double median;
    double p90;
    double cpu;
    double blit_median;
    double blit_cpu;
    double plain_cpu;   // the steps without the cycle's reload
    double reload_cpu;  // the step that reloads the pictures, once a cycle
    double reload_median;  // its wall time: its CPU time is read in 10 ms ticks, and it comes a few times a run
  };
  // Shows or hides the two panels, lets the resulting repaint and messages finish, then runs steps
  // + 20 banner steps, the first 20 untimed.
  auto run_banner = [&](bool panels) {
    window.host.FindControl("browsedirbg")->SetVisible(panels);
    window.host.FindControl("progressbg")->SetVisible(panels);
    ::UpdateWindow(hwnd);
    Pump();
    std::vector<double> times, blit_times, reload_times;
    double cpu_total = 0;
    double blit_cpu_total = 0;
    double reload_cpu_total = 0;
    int reloads = 0;
    int step = 0;
    char image[96];
    for (int round = 0; round < steps + 20; ++round) {
      double cpu = ProcessCpu();
      // Step cycles through 10, 20, ..., 980, then 0. Step 0 therefore comes once every 99 rounds,
      // and that is the reload step.
      step = step >= 980 ? 0 : step + 10;
      const bool first = step < 500;
      const int limit_low = first ? 490 : 990;
      const int limit_high = first ? 250 : 750;
      // The fade rises and falls within each picture's half. For the first picture: step 100 gives
      // 100; step 300 gives (490 - 300) % 250 = 190; step 490 gives 0. For the second: step 600
      // gives 100, and step 800 gives 190. The value is clamped at zero below.
      const int fade = step < limit_high ? step % 250 : (limit_low - step) % 250;
      std::snprintf(image, sizeof(image), "file='%s' fade='%d'", first ? "bench_banner1.png" : "bench_banner2.png",
                    fade < 0 ? 0 : fade);
      const double start = Now();
      // Dropping and reloading all images happens inside the timed interval, so the reload step's
      // cost shows in its own figures.
      if (step == 0) {
        window.host.RemoveAllImages();
        window.host.ReloadImages();
      }
      // UpdateWindow right after the change makes the repaint it causes part of the measured step.
      wheel->SetBkImage(image);
      ::UpdateWindow(hwnd);
      ::GdiFlush();
      const double elapsed = Now() - start;
      if (round >= 20) {
        times.push_back(elapsed);
        const double used = ProcessCpu() - cpu;
        cpu_total += used;
        if (step == 0) {
          reload_cpu_total += used;
          reload_times.push_back(elapsed);
          ++reloads;
        }
      }
      Pump();
      // The baseline runs after each step, with the same paint cycle over the banner's rectangle,
      // and its CPU time is kept separately.
      window.plain = memory.get();
      cpu = ProcessCpu();
      const double blit = RepaintArea(hwnd, &banner_rect);
      if (round >= 20) {
        blit_times.push_back(blit);
        blit_cpu_total += ProcessCpu() - cpu;
      }
      window.plain = nullptr;
      Pump();
    }
    // Sorted once, so median and 90th percentile are read by index. With 300 steps, these are
    // indices 150 and 270.
    std::sort(times.begin(), times.end());
    // The plain-step mean divides by the non-reload step count, with a floor of 1. The reload
    // figures are 0 if no step 0 was recorded.
    return BannerFigures{times[times.size() / 2],
                         times[times.size() * 9 / 10],
                         cpu_total / steps,
                         Median(blit_times),
                         blit_cpu_total / steps,
                         (cpu_total - reload_cpu_total) / std::max(steps - reloads, 1),
                         reloads > 0 ? reload_cpu_total / reloads : 0,
                         reload_times.empty() ? 0 : Median(reload_times)};
  };
  auto print_banner = [](const char* name, const BannerFigures& figures) {
    std::printf("banner step 541x355, %s: median %.3f ms, 90th percentile %.3f ms, CPU %.3f ms a step\n", name,
                figures.median, figures.p90, figures.cpu);
    std::printf("  of which: a step without the cycle's reload %.3f ms, the reload step %.3f ms "
                "(once in 99; wall time median %.3f ms)\n",
                figures.plain_cpu, figures.reload_cpu, figures.reload_median);
    std::printf("  baseline, one BitBlt of the banner area: median %.3f ms, CPU %.3f ms (ratio by CPU %.2f)\n",
                figures.blit_median, figures.blit_cpu, figures.cpu / figures.blit_cpu);
    std::printf("  at 10 steps/s: %.2f %% of one core by CPU time (goal under 1 %%, under 1 ms a step): %s\n",
                figures.cpu * 10 / 1000 * 100, figures.cpu < 1.0 ? "met" : "missed");
  };
  const BannerFigures start_state = run_banner(false);
  // For profiling, only the start-state banner run is printed. The panels run, the repaint
  // printouts and BenchControls are skipped, though the repaint rounds above have already run.
  if (banner_only) {
    print_banner("as the window starts", start_state);
    return 0;
  }
  const BannerFigures panels_shown = run_banner(true);

  // Setting BENCH_SKIN_DETAIL adds the per-control breakdown.
  if (std::getenv("BENCH_SKIN_DETAIL") != nullptr) PrintControlTimes(window.host.GetRoot());

  const double blit = Median(blits);
  const double full = Median(fulls);
  std::printf("paint cycle, one BitBlt of 541x402:  median %.3f ms, CPU %.3f ms\n", blit, blit_cpu);
  std::printf("paint cycle, full skin repaint:      median %.3f ms, CPU %.3f ms (ratio to the BitBlt %.2f)\n",
              full, full_cpu, full / blit);
  std::printf("  of which painting the tree:        median %.3f ms\n", Median(own_full));
  std::printf("  painting the banner area alone:    median %.3f ms\n", Median(own_banner));
  print_banner("as the window starts", start_state);
  print_banner("with both panels shown", panels_shown);
  // Ends the first window's holder before BenchControls makes its own window.
  destroy.reset();
  BenchControls(repaints, steps);
  return 0;
}
