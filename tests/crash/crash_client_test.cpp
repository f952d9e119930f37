// The real client, crashed from outside by a thread started in it at an
// address where nothing is mapped, reports to the collection server at its
// shipped address (here a server of the test: see with-crash-host).
#include <windows.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "client_run.h"
#include "common/text.h"
#include "crash_check.h"
#include "e2e_support.h"

namespace korvac_test {
namespace {

using namespace std::chrono_literals;

constexpr ULONG_PTR kBadAddress = 0xBAD0;  // the first 64 KB are never mapped

std::vector<PROCESSENTRY32W> ChildrenOf(DWORD parent) {
  std::vector<PROCESSENTRY32W> children;
  korvac::UniqueFileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL ok = Process32FirstW(snapshot.get(), &entry); ok;
       ok = Process32NextW(snapshot.get(), &entry)) {
    if (entry.th32ParentProcessID == parent) children.push_back(entry);
  }
  return children;
}

TEST(CrashClientTest, FaultInTheClientIsDumpedAndUploadedOnceAndTheClientEndsQuietly) {
  ASSERT_FALSE(CrashServerAddress().empty()) << "run under tests/crash/with-crash-host";
  CrashServer crash_server;
  ASSERT_NE(crash_server.port(), 0) << "cannot serve on " << CrashServerAddress() << ":80";
  LoopbackServer front_end;
  front_end.SetPage("/", PageFile("bridge.html"));
  front_end.SetPage("/frame.html", PageFile("frame.html"));
  front_end.SetPage("/agent.js", PageFile("agent.js"), "text/javascript");

  // A folder of its own each time: an engine ended with its crashed client
  // may leave its profile lock behind, as links Windows programs cannot
  // remove.
  ClientRun run(L"crash-remote-thread-" + std::to_wstring(GetCurrentProcessId()));
  ASSERT_TRUE(run.Start(L"ignore-update " + HostRule(front_end.port()), run.folder()));
  ASSERT_EQ(run.WaitForWindows(1, 60s).size(), 1u);
  ASSERT_TRUE(front_end.WaitForReportStartingWith("main|", 60s)) << "the start page did not load";

  const std::time_t earliest = std::time(nullptr);
  korvac::UniqueHandle process(OpenProcess(PROCESS_ALL_ACCESS, FALSE, run.process_id()));
  ASSERT_TRUE(process);
  DWORD thread_id = 0;
  korvac::UniqueHandle thread(
      CreateRemoteThread(process.get(), nullptr, 0,
                         reinterpret_cast<LPTHREAD_START_ROUTINE>(kBadAddress), nullptr, 0,
                         &thread_id));
  ASSERT_TRUE(thread);
  EXPECT_EQ(run.WaitForExit(300s), std::optional<DWORD>(EXCEPTION_ACCESS_VIOLATION));
  const std::time_t latest = std::time(nullptr);

  // Quietly: no window of the client left, and no crash dialog.
  EXPECT_TRUE(run.Windows().empty());
  for (const PROCESSENTRY32W& child : ChildrenOf(run.process_id())) {
    EXPECT_NE(_wcsicmp(child.szExeFile, L"winedbg.exe"), 0) << "a crash dialog was started";
  }

  const std::vector<std::wstring> dumps = DumpsIn(run.folder());
  ASSERT_EQ(dumps.size(), 1u);
  std::this_thread::sleep_for(1s);  // a second upload would show by now
  const std::vector<Request> uploads = crash_server.Uploads();
  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_TRUE(IsReportOf(uploads[0], dumps[0], earliest, latest));

  const std::optional<DumpException> exception = ReadDumpException(ReadFileText(dumps[0]));
  ASSERT_TRUE(exception) << "not a valid minidump";
  EXPECT_EQ(exception->code, EXCEPTION_ACCESS_VIOLATION);
  EXPECT_EQ(exception->address, kBadAddress);
  EXPECT_EQ(exception->thread_id, thread_id);
  EXPECT_TRUE(exception->thread_listed);
  if (!HasFailure()) RemoveTree(run.folder());
}

}  // namespace
}  // namespace korvac_test
