/*
 * Implements the frame counting shared by the benchmarks. It fetches the runtime's exported
 * painted-frame counter, opens a browser window sized so its client area matches the request,
 * waits for the animation page's "animating" report, and samples the counter one second later and
 * again after the chosen span.
 */
#include "bench_frames.h"

namespace korvac::test {

// The typeof check lets the same page load without errors where no report function is defined.
const char kAnimationPage[] = R"(<!doctype html><html><head><style>
html,body{margin:0;background:#fff}
#box{position:absolute;left:0;top:100px;width:200px;height:200px;background:#e33;
     animation:slide 1s linear infinite alternate}
@keyframes slide{from{transform:translateX(0)}to{transform:translateX(500px)}}
</style></head><body><div id=box></div><script>
addEventListener('load', function () { if (typeof report === 'function') report('animating', '1'); });
</script></body></html>)";

PaintedFrames RuntimePaintedFrames() {
  // The function pointer passes through void* to convert the FARPROC. The result is null when
  // libcef.dll lacks this export.
  return reinterpret_cast<PaintedFrames>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"libcef.dll"), "korvac_painted_frames")));
}

CefRefPtr<CefBrowser> OpenBrowserOfClientSize(CefRefPtr<TestHandler> handler,
                                              const std::string& url, int width, int height) {
  RECT outer{0, 0, width, height};
  // The rectangle grows by the frame and caption of an overlapped window without a menu, so the
  // outer size passed on yields exactly width x height inside.
  AdjustWindowRectEx(&outer, WS_OVERLAPPEDWINDOW, FALSE, 0);
  return OpenBrowser(handler, url, outer.right - outer.left, outer.bottom - outer.top);
}

double PaintedFramesPerSecond(CefRefPtr<TestHandler> handler, const std::string& url, int width,
                              int height, int seconds) {
  const PaintedFrames painted = RuntimePaintedFrames();
  // Clearing first keeps an "animating" report from an earlier page from ending the wait.
  Record().Clear();
  CefRefPtr<CefBrowser> animated = OpenBrowserOfClientSize(handler, url, width, height);
  if (!painted || !animated || !RunUntil([] { return Record().HasReport("animating"); }, 15000))
    return -1;
  HWND hwnd = animated->GetHost()->GetWindowHandle();
  RunUntil([] { return false; }, 1000);  // past the first frames
  unsigned first = 0, last = 0;
  long long ignored = 0;
  painted(hwnd, &first, &ignored);
  const double from = Now();
  RunUntil([] { return false; }, static_cast<DWORD>(seconds * 1000));
  painted(hwnd, &last, &ignored);
  // The unsigned difference stays right across counter wrap, and the divisor is the measured span
  // rather than the nominal one. For example, first=100 and last=400 over 5000 ms give 60.
  return (last - first) * 1000.0 / (Now() - from);
}

}  // namespace korvac::test
