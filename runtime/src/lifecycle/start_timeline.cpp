#include "lifecycle/start_timeline.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

namespace korvac::runtime::start_timeline {
namespace {

// A start notes a few dozen moments; a runaway one does not grow unbounded,
// and a client that paints nothing does not note for ever.
constexpr size_t kMaxMoments = 400;
constexpr LONGLONG kMaxSeconds = 60;

std::atomic<bool> g_open{false};
std::mutex g_mutex;
LONGLONG g_begin = 0;  // guarded by g_mutex, like the two below
std::vector<std::pair<LONGLONG, std::string>> g_moments;
std::set<std::string> g_named;

LONGLONG Counter() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return now.QuadPart;
}

}  // namespace

void Begin() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_begin = Counter();
  g_moments.clear();
  g_named.clear();
  g_open = true;
}

void Mark(const std::string& stage) {
  if (!g_open) return;
  LONGLONG now = Counter();
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!g_open) return;
  if (g_moments.size() >= kMaxMoments || now - g_begin > kMaxSeconds * frequency.QuadPart) {
    g_open = false;
    return;
  }
  if (g_named.insert(stage).second) g_moments.emplace_back(now, stage);
}

bool Open() { return g_open; }

void Close() { g_open = false; }

std::string Text() {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  std::lock_guard<std::mutex> lock(g_mutex);
  std::string text;
  for (const auto& moment : g_moments) {
    char ms[32];
    snprintf(ms, sizeof(ms), "%.1f ",
             1000.0 * static_cast<double>(moment.first - g_begin) /
                 static_cast<double>(frequency.QuadPart));
    text += ms + moment.second + "\n";
  }
  return text;
}

}  // namespace korvac::runtime::start_timeline
