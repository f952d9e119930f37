// Crashes of every kind the handler takes, in a probe linked with the
// client's crash handler and report, uploaded to a collection server of the
// test at the client's own address.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "client/crash_report.h"
#include "client_run.h"
#include "common/text.h"
#include "crash_check.h"

namespace korvac_test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Wine's dump writer asks its server for the process's memory piece by
// piece: on a busy machine a dump takes a minute.
constexpr auto kCrashTime = 300s;

// Each probe is held through an owning process handle, which stays empty when CreateProcessW
// fails, and the id of its main thread, which the dump's exception thread is compared with to tell
// main-thread crashes from crashes on other threads.
struct Probe {
  korvac::UniqueHandle process;
  DWORD main_thread_id = 0;

  // Gives nullopt when the process is still running after the timeout or the wait fails; otherwise
  // the exit code, which after an unhandled crash is the exception code, e.g.
  // EXCEPTION_ACCESS_VIOLATION. The longest timeout used, kCrashTime, is 300000 ms and fits in a
  // DWORD.
  std::optional<DWORD> WaitForExit(std::chrono::milliseconds timeout) const {
    if (WaitForSingleObject(process.get(), static_cast<DWORD>(timeout.count())) != WAIT_OBJECT_0) {
      return std::nullopt;
    }
    DWORD code = 0;
    GetExitCodeProcess(process.get(), &code);
    return code;
  }
};

class CrashKindsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no probe is started without
    // the crash host in place.
    ASSERT_FALSE(CrashServerAddress().empty()) << "run under tests/crash/with-crash-host";
  }

  // A fresh, empty folder for one probe run.
  static std::wstring Folder(const std::wstring& name) {
    // Removing the tree first leaves only this run's dump for DumpsIn to find. The parent is
    // created before the leaf because CreateDirectoryW makes one level at a time, and its failure
    // on an existing folder is ignored.
    const std::wstring folder = BinFolder() + L"crash-e2e\\" + name + L"\\";
    RemoveTree(folder);
    CreateDirectoryW((BinFolder() + L"crash-e2e").c_str(), nullptr);
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
  }

  // The probe runs with current_folder as its working folder, which is where the tests then look
  // for its dump. An event name makes the probe wait for that event before crashing.
  static Probe Start(const std::wstring& kind, const std::wstring& current_folder,
                     const std::wstring& event = L"") {
    const std::wstring exe = BinFolder() + L"korvac_crash_probe.exe";
    // The quoted program path becomes the probe's first argument even when BinFolder holds blanks;
    // kind becomes __wargv[1] and the event __wargv[2].
    std::wstring command_line = L"\"" + exe + L"\" " + kind;
    if (!event.empty()) command_line += L" " + event;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started{};
    Probe probe;
    // CreateProcessW may write into the command line, hence the writable data() of a non-const
    // string.
    if (CreateProcessW(exe.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                       current_folder.c_str(), &startup, &started)) {
      // Only the process handle is kept; the thread handle is closed at the end of this scope.
      const korvac::UniqueHandle thread(started.hThread);
      probe.process.reset(started.hProcess);
      probe.main_thread_id = started.dwThreadId;
    }
    return probe;
  }

  // The uploads the server has seen once count of them arrived, and a
  // moment later, so that a second one would show.
  static std::vector<Request> UploadsAfter(CrashServer& server, size_t count) {
    // Polls every 50 ms for up to 10 s until count uploads have arrived, then waits 500 ms more so
    // that a duplicate would be counted too. Fewer than count may come back; callers check the
    // size.
    const auto deadline = Clock::now() + 10s;
    while (server.Uploads().size() < count && Clock::now() < deadline) {
      std::this_thread::sleep_for(50ms);
    }
    std::this_thread::sleep_for(500ms);
    return server.Uploads();
  }
};

TEST_F(CrashKindsTest, EveryKindGivesOneValidDumpAndOneUpload) {
  struct Case {
    const wchar_t* kind;
    DWORD code;
    bool on_main_thread;
    std::optional<uint32_t> assertion;  // the assertion stream's kind, if any
  } cases[] = {
      {L"access-violation", EXCEPTION_ACCESS_VIOLATION, true, std::nullopt},
      // Dumped by the handler's own thread: the crashed one has no stack left.
      {L"stack-overflow", EXCEPTION_STACK_OVERFLOW, true, std::nullopt},
      {L"invalid-parameter", STATUS_INVALID_CRUNTIME_PARAMETER, true,
       google_breakpad::MD_ASSERTION_INFO_TYPE_INVALID_PARAMETER},
      {L"pure-virtual", STATUS_NONCONTINUABLE_EXCEPTION, true,
       google_breakpad::MD_ASSERTION_INFO_TYPE_PURE_VIRTUAL_CALL},
      {L"second-thread", EXCEPTION_ACCESS_VIOLATION, false, std::nullopt},
      // One dump, not two, and no deadlock between them.
      {L"two-threads", EXCEPTION_ACCESS_VIOLATION, false, std::nullopt},
  };
  // One server serves every case, so its uploads accumulate: uploads holds the total seen so far,
  // and each case expects exactly one more.
  CrashServer server;
  ASSERT_NE(server.port(), 0) << "cannot serve on " << CrashServerAddress() << ":80";
  size_t uploads = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::wstring(c.kind).c_str());
    const std::wstring folder = Folder(c.kind);
    // Taken before the probe starts, so the upload's timestamp must fall within [earliest, latest]
    // of this case alone.
    const std::time_t earliest = std::time(nullptr);
    const Probe probe = Start(c.kind, folder);
    ASSERT_TRUE(probe.process);
    EXPECT_EQ(probe.WaitForExit(kCrashTime), std::optional<DWORD>(c.code));
    const std::time_t latest = std::time(nullptr);

    const std::vector<std::wstring> dumps = DumpsIn(folder);
    ASSERT_EQ(dumps.size(), 1u);
    // In the third case, for instance, uploads is 2, so it waits for 3 and seen.back() is this
    // case's upload.
    const std::vector<Request> seen = UploadsAfter(server, uploads + 1);
    ASSERT_EQ(seen.size(), uploads + 1) << "not exactly one upload";
    EXPECT_TRUE(IsReportOf(seen.back(), dumps[0], earliest, latest));
    uploads = seen.size();

    const std::optional<DumpException> exception = ReadDumpException(ReadFileText(dumps[0]));
    ASSERT_TRUE(exception) << "not a valid minidump";
    EXPECT_EQ(exception->code, c.code);
    EXPECT_TRUE(exception->thread_listed);
    // For second-thread and two-threads the dumped thread must be some thread other than the main
    // one.
    EXPECT_EQ(exception->thread_id == probe.main_thread_id, c.on_main_thread);
    EXPECT_EQ(exception->assertion_type, c.assertion);
  }
}

TEST_F(CrashKindsTest, ProcessesCrashingAtOnceEachSendTheirOwnDump) {
  CrashServer server;
  ASSERT_NE(server.port(), 0);
  const std::wstring event_name = L"korvac-crash-go-" + std::to_wstring(GetCurrentProcessId());
  // Manual-reset, so one SetEvent releases all three probes; the process id in the name keeps
  // concurrent test runs from sharing the event.
  korvac::UniqueHandle go(CreateEventW(nullptr, TRUE, FALSE, event_name.c_str()));
  std::vector<std::wstring> folders;
  std::vector<Probe> probes;
  for (int i = 0; i < 3; ++i) {
    folders.push_back(Folder(L"at-once-" + std::to_wstring(i)));
    probes.push_back(Start(L"access-violation", folders.back(), event_name));
    ASSERT_TRUE(probes.back().process);
  }
  // The probes must have opened the event and be waiting before it is set, for their faults to
  // come together.
  std::this_thread::sleep_for(2s);  // all three waiting for the event
  const std::time_t earliest = std::time(nullptr);
  SetEvent(go.get());
  for (const Probe& probe : probes) {
    EXPECT_EQ(probe.WaitForExit(kCrashTime), std::optional<DWORD>(EXCEPTION_ACCESS_VIOLATION));
  }
  const std::time_t latest = std::time(nullptr);
  const std::vector<Request> seen = UploadsAfter(server, 3);
  ASSERT_EQ(seen.size(), 3u);
  for (const std::wstring& folder : folders) {
    const std::vector<std::wstring> dumps = DumpsIn(folder);
    ASSERT_EQ(dumps.size(), 1u);
    size_t matching = 0;
    // IsReportOf checks that the file part carries exactly this dump, so a dump sent twice, or
    // never, gives a count other than one.
    for (const Request& upload : seen) {
      if (IsReportOf(upload, dumps[0], earliest, latest)) ++matching;
    }
    EXPECT_EQ(matching, 1u) << "uploads of " << korvac::WideToUtf8(dumps[0]);
  }
}

TEST_F(CrashKindsTest, UnreachableOrSilentServerHoldsTheProcessNoLongerThanTheBound) {
  // The client's own upload time limit; the test allows 2 s beyond it, measured from the upload's
  // arrival.
  const auto bound = std::chrono::milliseconds(korvac::kCrashUploadTimeLimitMs);
  struct Case {
    const wchar_t* name;
    bool server;  // false: nothing listens, the connection is refused
  } cases[] = {{L"server-down", false}, {L"server-silent", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::wstring(c.name).c_str());
    std::optional<CrashServer> server;
    if (c.server) {
      // A silent server accepts the upload and never answers; without a server the connection is
      // refused.
      server.emplace(/*silent=*/true);
      ASSERT_NE(server->port(), 0);
    }
    const std::wstring folder = Folder(c.name);
    const Probe probe = Start(L"access-violation", folder);
    ASSERT_TRUE(probe.process);
    // The time the dump takes is Wine's; the bound starts with the upload.
    std::optional<Clock::time_point> uploaded;
    std::optional<DWORD> exit_code;
    const auto deadline = Clock::now() + kCrashTime;
    // Polls the exit every 20 ms and notes when the server first holds an upload; the wait for
    // exit is bounded by kCrashTime.
    while (!exit_code && Clock::now() < deadline) {
      exit_code = probe.WaitForExit(20ms);
      if (!uploaded && server && !server->Uploads().empty()) uploaded = Clock::now();
    }
    const auto ended = Clock::now();
    EXPECT_EQ(exit_code, std::optional<DWORD>(EXCEPTION_ACCESS_VIOLATION));
    if (server) {
      ASSERT_TRUE(uploaded) << "the silent server saw no upload";
      EXPECT_LT(ended - *uploaded, bound + 2s)
          << std::chrono::duration_cast<std::chrono::milliseconds>(ended - *uploaded).count()
          << " ms after the upload reached the server";
      // Two more seconds with still one upload shows the handler did not send again.
      std::this_thread::sleep_for(2s);
      EXPECT_EQ(server->Uploads().size(), 1u) << "tried again";
    }
    const std::vector<std::wstring> dumps = DumpsIn(folder);
    // The dump must remain in the folder even though the upload failed or got no answer.
    ASSERT_EQ(dumps.size(), 1u) << "the dump did not stay";
    EXPECT_TRUE(ReadDumpException(ReadFileText(dumps[0])));
  }
}

TEST_F(CrashKindsTest, ReadOnlyCurrentFolderSendsTheDumpFromTheTemporaryFolder) {
  const std::wstring read_only = FolderFromEnvironment("KORVAC_TEST_READ_ONLY");
  ASSERT_FALSE(read_only.empty());
  {
    // CREATE_NEW succeeding would mean the folder is writable, so the test's premise would not
    // hold.
    korvac::UniqueFileHandle probe_file(CreateFileW((read_only + L"probe.txt").c_str(),
                                                    GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0,
                                                    nullptr));
    ASSERT_FALSE(probe_file) << "the folder can be written";
  }
  CrashServer server;
  ASSERT_NE(server.port(), 0);
  const std::time_t earliest = std::time(nullptr);
  const Probe probe = Start(L"access-violation", read_only);
  ASSERT_TRUE(probe.process);
  EXPECT_EQ(probe.WaitForExit(kCrashTime), std::optional<DWORD>(EXCEPTION_ACCESS_VIOLATION));
  const std::time_t latest = std::time(nullptr);

  const std::vector<Request> seen = UploadsAfter(server, 1);
  ASSERT_EQ(seen.size(), 1u);
  const std::optional<std::vector<FormPart>> parts = ParseMultipart(seen[0]);
  // Five parts: the fields channel, sign, timestamp, version, then the file part, whose filename
  // names the dump.
  ASSERT_TRUE(parts && parts->size() == 5 && parts->back().filename);
  wchar_t temporary[MAX_PATH + 1] = {};
  // GetTempPathW ends its path with a backslash, so the file name is appended as it stands.
  GetTempPathW(MAX_PATH + 1, temporary);
  const std::wstring dump = temporary + korvac::Utf8ToWide(*parts->back().filename);
  EXPECT_TRUE(IsReportOf(seen[0], dump, earliest, latest));
  EXPECT_TRUE(ReadDumpException(ReadFileText(dump)));
  // The temporary folder is shared, so the dump is removed by hand.
  DeleteFileW(dump.c_str());
}

}  // namespace
}  // namespace korvac_test
