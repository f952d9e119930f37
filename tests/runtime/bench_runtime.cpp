// Runtime benchmark program (tools/bench-runtime.sh; not a test). One run
// measures, against pages of a loopback server:
//   - our cold start: CefInitialize to the first frame of that page painted
//     into the browser window;
//   - bridge calls returning a value, each timed in the page with
//     performance.now() around the call;
//   - the engine's processor time while a page waits for a
//     handler that takes its time, against the same span with the page idle
//     (the script reads the engine's processor time at the "mark" lines);
//   - frames painted into a window of the client's size while the page runs
//     a CSS animation.
// Prints one "key=value" per line and "mark NAME" at the edges of the spans
// the script times; the script measures the engine alone on the same page
// (--print-start-page), aggregates runs and judges.
#include <windows.h>

#include <shlobj.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "include/cef_app.h"
#include "bench_frames.h"
#include "test_client.h"
#include "tests/support/loopback_server.h"
#include "tests/support/screen_pictures.h"

namespace korvac::test {
namespace {

// The start page: one flat colour the painted window is checked against,
// and a beacon at the load event.
constexpr COLORREF kStartColour = RGB(0x2a, 0x6f, 0xdb);
const char kStartPage[] = R"(<!doctype html><html><head><title>start</title>
<style>html,body{margin:0;height:100%;background:#2a6fdb;color:#fff;font:24px sans-serif}</style>
</head><body><p>Korvac start-up</p><script>
addEventListener('load', function () { new Image().src = '/loaded?' + Date.now(); });
</script></body></html>)";

// Bridge calls from page script: add(i, 1) returns a value computed by the
// client's handler on the renderer thread. The first calls warm up, each in
// a task of its own, as a page's calls come from its events: a document's
// calls go by request until its bridge worker runs, which needs the page to
// let go of the thread now and then. Then the timed calls, in one loop.
const char kBridgePage[] = R"(<!doctype html><html><body><script>
addEventListener('load', function () {
  var warm = 200;
  (function warmUp() { add(warm, 1); if (--warm > 0) setTimeout(warmUp, 0); else setTimeout(run, 0); })();
});
function run() {
  var n = +location.search.slice(1) || 10000, bad = 0;
  var t = new Float64Array(n), start = performance.now();
  for (var i = 0; i < n; i++) {
    var a = performance.now();
    var r = add(i, 1);
    t[i] = performance.now() - a;
    if (r !== i + 1) bad++;
  }
  var total = performance.now() - start;
  t.sort();
  var at = function (q) { return t[Math.min(n - 1, Math.floor(q * n))]; };
  report('bridge', [n, at(0.5), at(0.99), t[n - 1], total, bad].join(' '));
  setTimeout(longCall, 0);
}
// One call whose handler takes its time: the page only waits.
function longCall() {
  report('long', 'begin');
  sleep(@LONG_MS@);
  report('long', 'end');
}
</script></body></html>)";

// How long the handler of the long call takes, and the idle span after it.
constexpr int kLongCallMs = 3000;
// The client's window.
constexpr int kClientWidth = 1614, kClientHeight = 936;

using StartTimeline = int (*)(char*, int);

struct Options {
  int calls = 10000;
  int fps_seconds = 5;
  // Where the start page is served; by default the program's own server.
  // The benchmark script passes its own, which also serves the baseline.
  std::string start_url;
  // Print the runtime's own timeline of the cold start ("stage MS NAME").
  bool timeline = false;
};

bool IsStartColour(HWND hwnd, int x, int y) {
  const uint32_t c = ShownPixel(hwnd, x, y);
  // JPEG frames: near, not equal.
  return abs(static_cast<int>(c >> 16) - GetRValue(kStartColour)) < 12 &&
         abs(static_cast<int>((c >> 8) & 0xFF) - GetGValue(kStartColour)) < 12 &&
         abs(static_cast<int>(c & 0xFF) - GetBValue(kStartColour)) < 12;
}

// The runtime's moments of the cold start, then the one this program saw.
void PrintTimeline(double ours) {
  auto timeline = reinterpret_cast<StartTimeline>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"libcef.dll"), "korvac_start_timeline")));
  if (!timeline) {
    fprintf(stderr, "libcef.dll keeps no start timeline\n");
    return;
  }
  std::string text(static_cast<size_t>(timeline(nullptr, 0)) + 1, '\0');
  text.resize(static_cast<size_t>(timeline(text.data(), static_cast<int>(text.size()))));
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    printf("stage %s\n", text.substr(at, end - at).c_str());
    at = end + 1;
  }
  printf("stage %.1f start page painted\n", ours);
}

int Run(const Options& options) {
  LoopbackServer server;
  if (server.port() == 0) {
    fprintf(stderr, "the loopback server could not start\n");
    return 1;
  }
  server.SetHtml("/start", kStartPage);
  server.SetHtml("/loaded", "");
  std::string bridge_page = kBridgePage;
  bridge_page.replace(bridge_page.find("@LONG_MS@"), 9, std::to_string(kLongCallMs));
  server.SetHtml("/bridge", bridge_page);
  server.SetHtml("/anim", kAnimationPage);
  std::string base = "http://127.0.0.1:" + std::to_string(server.port());

  // Our cold start: from CefInitialize, which starts the engine, to the
  // first frame of the start page in the window.
  CefRefPtr<TestApp> app = new TestApp(server.port());
  CefMainArgs args(GetModuleHandleW(nullptr));
  if (CefExecuteProcess(args, app.get(), nullptr) >= 0) return 0;
  std::wstring profile = TestProfile(L"bench");
  CefSettings settings = TestSettings(profile);
  settings.log_severity = LOGSEVERITY_WARNING;
  const PaintedFrames painted = RuntimePaintedFrames();
  if (!painted) {
    fprintf(stderr, "libcef.dll does not count painted frames\n");
    return 1;
  }
  double start = Now();
  if (!CefInitialize(args, settings, app.get(), nullptr)) {
    fprintf(stderr, "CefInitialize failed\n");
    return 1;
  }
  CefRefPtr<TestHandler> handler = new TestHandler();
  CefWindowInfo info;
  info.style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_VISIBLE;
  info.x = 10;
  info.y = 10;
  info.width = 800;
  info.height = 600;
  CefString(&info.window_name) = "Korvac";
  CefBrowserSettings browser_settings;
  CefRefPtr<CefBrowser> browser = CefBrowserHost::CreateBrowserSync(
      info, handler.get(), options.start_url.empty() ? base + "/start" : options.start_url,
      browser_settings, nullptr);
  double ours = -1;
  if (browser) {
    HWND hwnd = browser->GetHost()->GetWindowHandle();
    RECT client;
    GetClientRect(hwnd, &client);
    unsigned seen = 0;
    while (Now() - start < 30000) {
      CefDoMessageLoopWork();
      unsigned frames = 0;
      long long at = 0;
      if (painted(hwnd, &frames, &at) && frames != seen) {
        seen = frames;
        // Frames of the blank page before navigation do not count.
        if (IsStartColour(hwnd, client.right / 2, client.bottom - 5)) {
          ours = CounterToMs(at) - start;
          break;
        }
      }
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
    }
  }
  printf("ours_start_ms=%.1f\n", ours);
  if (options.timeline) PrintTimeline(ours);
  fflush(stdout);
  CloseAll(handler);

  // Bridge calls.
  Record().Clear();
  if (OpenBrowser(handler, base + "/bridge?" + std::to_string(options.calls))) {
    RunUntil([] { return Record().HasReport("bridge"); }, 600000);
    int n = 0, bad = -1;
    double median = -1, p99 = -1, max = -1, total = -1;
    std::string line = Record().LastReport("bridge");
    sscanf(line.c_str(), "%d %lf %lf %lf %lf %d", &n, &median, &p99, &max, &total, &bad);
    printf(
        "bridge_calls=%d\nbridge_median_ms=%.3f\nbridge_p99_ms=%.3f\nbridge_max_ms=%.3f\n"
        "bridge_total_ms=%.1f\nbridge_wrong_results=%d\n",
        n, median, p99, max, total, bad);
    fflush(stdout);
    // The span of the long call, then an idle span of the same length.
    auto reported = [](const char* value) {
      return [value] {
        for (const std::string& r : Record().Reports("long"))
          if (r == value) return true;
        return false;
      };
    };
    if (RunUntil(reported("begin"), 30000)) {
      puts("mark long_begin");
      fflush(stdout);
      bool ended = RunUntil(reported("end"), 30000);
      puts(ended ? "mark long_end" : "mark long_failed");
      fflush(stdout);
      if (ended) {
        puts("mark idle_begin");
        fflush(stdout);
        RunUntil([] { return false; }, kLongCallMs);
        puts("mark idle_end");
      }
    }
  } else {
    printf("bridge_median_ms=-1\n");
  }
  fflush(stdout);
  CloseAll(handler);

  // Frames painted while the page animates.
  const double fps = PaintedFramesPerSecond(handler, base + "/anim", kClientWidth, kClientHeight,
                                            options.fps_seconds);
  printf("fps=%.1f\n", fps);
  fflush(stdout);
  CloseAll(handler);
  handler = nullptr;
  CefShutdown();
  return 0;
}

}  // namespace
}  // namespace korvac::test

int main(int argc, char** argv) {
  korvac::test::Options options;
  // The engine-alone baselines load the very same pages.
  if (argc == 2 && !strcmp(argv[1], "--print-start-page")) {
    fputs(korvac::test::kStartPage, stdout);
    return 0;
  }
  if (argc == 2 && !strcmp(argv[1], "--print-start-colour")) {
    printf("%d %d %d\n", GetRValue(korvac::test::kStartColour),
           GetGValue(korvac::test::kStartColour), GetBValue(korvac::test::kStartColour));
    return 0;
  }
  if (argc == 2 && !strcmp(argv[1], "--print-animation-page")) {
    fputs(korvac::test::kAnimationPage, stdout);
    return 0;
  }
  for (int i = 1; i < argc; i += 2) {
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    if (!strcmp(argv[i], "--timeline")) {
      options.timeline = true;
      --i;
    } else if (value && !strcmp(argv[i], "--calls")) {
      options.calls = atoi(value);
    } else if (value && !strcmp(argv[i], "--fps-seconds")) {
      options.fps_seconds = atoi(value);
    } else if (value && !strcmp(argv[i], "--start-url")) {
      options.start_url = value;
    } else {
      fprintf(stderr, "usage: bench_runtime [--calls N] [--fps-seconds S] [--start-url URL] [--timeline]\n");
      return 2;
    }
  }
  if (options.calls < 1 || options.fps_seconds < 1) {
    fprintf(stderr, "bench_runtime: counts must be positive\n");
    return 2;
  }
  return korvac::test::Run(options);
}
