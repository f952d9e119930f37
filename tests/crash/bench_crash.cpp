// Crash reporting benchmark (tools/bench-crash.sh): the real client, up on
// its start page, is ended by a thread started in it from outside, and the
// time from that thread's start to the end of the process is measured for
//   - a plain exit (the thread runs ExitProcess): the baseline;
//   - a fault, with the collection server answering at once;
//   - a fault, with the server silent (accepts, never answers).
// Runs under tests/crash/with-crash-host, which sends the client's crash
// host to this program's server. Prints the medians, the ratios to the
// baseline, the dump sizes and the goals. Exits non-zero only when a
// measurement could not be made.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "client/crash_report.h"
#include "client_run.h"
#include "crash_check.h"
#include "e2e_support.h"

namespace korvac_test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

enum class End { kPlainExit, kFaultAnswered, kFaultSilent };

struct Sample {
  double seconds = 0;
  long long dump_bytes = 0;
};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::optional<Sample> Measure(End end, int run, LoopbackServer& front_end) {
  std::optional<CrashServer> crash_server;
  if (end != End::kPlainExit) crash_server.emplace(end == End::kFaultSilent);
  ClientRun client(L"bench-crash-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                   std::to_wstring(run) + L"-" + std::to_wstring(static_cast<int>(end)));
  if (!client.Start(L"ignore-update " + HostRule(front_end.port()), client.folder()) ||
      client.WaitForWindows(1, 60s).empty()) {
    std::fprintf(stderr, "the client did not come up\n");
    return std::nullopt;
  }
  std::this_thread::sleep_for(2s);  // the page settles
  korvac::UniqueHandle process(OpenProcess(PROCESS_ALL_ACCESS, FALSE, client.process_id()));
  // kernel32 lies at the same address in every process of a session.
  auto* start = end == End::kPlainExit
                    ? reinterpret_cast<LPTHREAD_START_ROUTINE>(reinterpret_cast<void*>(
                          GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "ExitProcess")))
                    : reinterpret_cast<LPTHREAD_START_ROUTINE>(0xBAD0);
  const auto began = Clock::now();
  korvac::UniqueHandle thread(
      CreateRemoteThread(process.get(), nullptr, 0, start, nullptr, 0, nullptr));
  if (!thread || WaitForSingleObject(process.get(), 600000) != WAIT_OBJECT_0) {
    std::fprintf(stderr, "the client did not end\n");
    return std::nullopt;
  }
  Sample sample;
  sample.seconds = std::chrono::duration<double>(Clock::now() - began).count();
  for (const std::wstring& dump : DumpsIn(client.folder())) {
    sample.dump_bytes += static_cast<long long>(ReadFileText(dump).size());
  }
  if (end == End::kFaultAnswered && crash_server->Uploads().size() != 1) {
    std::fprintf(stderr, "the answering server saw %zu uploads\n", crash_server->Uploads().size());
    return std::nullopt;
  }
  return sample;
}

}  // namespace
}  // namespace korvac_test

int main(int argc, char** argv) {
  using namespace korvac_test;
  int runs = 3;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
  }
  if (CrashServerAddress().empty()) {
    std::fprintf(stderr, "run under tests/crash/with-crash-host\n");
    return 2;
  }
  LoopbackServer front_end;
  front_end.SetFallback("<!doctype html><title>Korvaria</title><p>bench</p>");

  const char* names[] = {"plain exit", "fault, server answering", "fault, server silent"};
  std::vector<double> seconds[3];
  std::vector<long long> dump_sizes;
  for (int run = 0; run < runs; ++run) {
    for (End end : {End::kPlainExit, End::kFaultAnswered, End::kFaultSilent}) {
      const std::optional<Sample> sample = Measure(end, run, front_end);
      if (!sample) return 1;
      const int i = static_cast<int>(end);
      seconds[i].push_back(sample->seconds);
      if (end != End::kPlainExit) dump_sizes.push_back(sample->dump_bytes);
      std::printf("run %d  %-24s %7.3f s  dump %lld bytes\n", run + 1, names[i], sample->seconds,
                  sample->dump_bytes);
      std::fflush(stdout);
    }
  }
  const double plain = Median(seconds[0]);
  const double answered = Median(seconds[1]);
  const double silent = Median(seconds[2]);
  const double bound = korvac::kCrashUploadTimeLimitMs / 1000.0;
  std::printf("\nmedians over %d runs (from the thread's start to the end of the process)\n", runs);
  std::printf("  plain exit               %7.3f s\n", plain);
  std::printf("  fault, server answering  %7.3f s  ratio %.1f to the plain exit  goal < 1 s: %s\n",
              answered, answered / plain, answered < 1.0 ? "met" : "MISSED");
  std::printf("  fault, server silent     %7.3f s  ratio %.1f; held %.3f s longer than answered, "
              "goal within the %.1f s bound: %s\n",
              silent, silent / plain, silent - answered, bound,
              silent - answered <= bound + 0.5 ? "met" : "MISSED");
  std::printf("  dump sizes: %lld to %lld bytes\n",
              *std::min_element(dump_sizes.begin(), dump_sizes.end()),
              *std::max_element(dump_sizes.begin(), dump_sizes.end()));
  return 0;
}
