// Crashes on request, with the client's crash handler and report:
//
//   korvac_crash_probe KIND [EVENT]
//
// With EVENT it waits for that named event first, so that a test can crash
// several probes at once. KIND "exit" leaves normally instead.
#include <windows.h>
#include <stdlib.h>

#include <cwchar>
#include <thread>

#include "client/crash_report.h"
#include "common/unique_handle.h"

// During construction the object is still a Base. The types are visible to
// other units and the call is made where the compiler cannot see which
// object it gets; otherwise it finds the one override and calls that.
struct Base;
__attribute__((noipa)) void CallPure(Base* object);
struct Base {
  Base() { CallPure(this); }
  virtual ~Base() = default;
  virtual void Pure() = 0;
};
struct Derived : Base {
  void Pure() override {}
};
void CallPure(Base* object) { object->Pure(); }

namespace {

// Nothing is ever mapped in the first 64 KB of a process.
volatile int* const kBadAddress = reinterpret_cast<volatile int*>(0xBAD0);

void Fault() { *kBadAddress = 1; }

volatile bool g_deeper = true;

__attribute__((noinline)) int Recurse(int depth) {
  volatile char frame[4096];
  frame[depth % sizeof(frame)] = static_cast<char>(depth);
  if (!g_deeper) return frame[0];
  return Recurse(depth + 1) + frame[0];  // not a tail call
}



// This C runtime (msvcrt.dll) validates parameters without reporting them to
// any handler, so the report is made here the way a runtime makes it.
void ReportInvalidParameter() {
  if (_invalid_parameter_handler handler = _get_invalid_parameter_handler()) {
    handler(L"buffer != nullptr", L"strcpy_s", L"crash_probe.cpp", 42, 0);
  }
}

[[noreturn]] void FaultTogether(int threads) {
  HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  for (int i = 0; i < threads; ++i) {
    std::thread([go] {
      WaitForSingleObject(go, INFINITE);
      Fault();
    }).detach();
  }
  Sleep(200);  // both waiting
  SetEvent(go);
  for (;;) Sleep(INFINITE);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  google_breakpad::ExceptionHandler crash_handler(korvac::kCrashDumpFolder, nullptr,
                                                  korvac::UploadCrashReport, nullptr,
                                                  google_breakpad::ExceptionHandler::HANDLER_ALL);
  if (__argc < 2) return 2;
  const std::wstring kind = __wargv[1];
  if (__argc > 2) {
    const korvac::UniqueHandle go(OpenEventW(SYNCHRONIZE, FALSE, __wargv[2]));
    if (!go || WaitForSingleObject(go.get(), 60000) != WAIT_OBJECT_0) return 4;
  }
  if (kind == L"exit") return 0;
  if (kind == L"access-violation") Fault();
  if (kind == L"stack-overflow") return Recurse(0);
  if (kind == L"invalid-parameter") ReportInvalidParameter();
  if (kind == L"pure-virtual") Derived();
  if (kind == L"second-thread") FaultTogether(1);
  if (kind == L"two-threads") FaultTogether(2);
  return 3;  // no crash happened, or it was not handled
}
