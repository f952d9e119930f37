// Benchmark helper: unpacks ARCHIVE into FOLDER exactly as the installer's
// second stage does and prints the time that took and the process's peak
// memory, as "seconds=S peak_working_set=B peak_pagefile=B".
//
//   bench_extract ARCHIVE FOLDER
#include <windows.h>
#include <psapi.h>

#include <cstdio>

#include "installer/install_task.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench_extract ARCHIVE FOLDER\n");
    return 2;
  }
  korvac::CInstallTask task;
  task.set_temporary_archive_path(argv[1]);
  task.set_install_folder(argv[2]);
  LARGE_INTEGER frequency, start, end;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  const bool ok = task.ExtractArchive();
  QueryPerformanceCounter(&end);
  PROCESS_MEMORY_COUNTERS memory{};
  memory.cb = sizeof(memory);
  GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof(memory));
  std::printf("ok=%d seconds=%.4f peak_working_set=%llu peak_pagefile=%llu\n", ok ? 1 : 0,
              static_cast<double>(end.QuadPart - start.QuadPart) / frequency.QuadPart,
              static_cast<unsigned long long>(memory.PeakWorkingSetSize),
              static_cast<unsigned long long>(memory.PeakPagefileUsage));
  return ok ? 0 : 1;
}
