#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/loopback_server.h"

namespace korvac_test {

using korvac::test::LoopbackServer;
using korvac::test::Request;

// The collection server's host as the client has it, and where the tests'
// namespace (tests/crash/with-crash-host) sends it: a loopback address of
// its own, given in KORVAC_TEST_CRASH_ADDRESS, on the default port.
constexpr char kCrashHost[] = "crash.halvorn.cn";
std::string CrashServerAddress();

// A collection server on that address; answers uploads with 200 at once,
// or, when silent, never (within the test).
class CrashServer : public LoopbackServer {
 public:
  explicit CrashServer(bool silent = false);
  std::vector<Request> Uploads();
};

// One part of a multipart/form-data body.
struct FormPart {
  std::string name;
  std::optional<std::string> filename;
  std::optional<std::string> content_type;
  std::string data;
};

// The parts of a well-formed multipart/form-data request, nothing otherwise.
std::optional<std::vector<FormPart>> ParseMultipart(const Request& request);

// What a minidump says about its exception.
struct DumpException {
  DWORD thread_id = 0;
  DWORD code = 0;
  ULONG64 address = 0;
  bool thread_listed = false;               // the thread is in the thread list
  std::optional<uint32_t> assertion_type;  // the assertion stream's kind
};
std::optional<DumpException> ReadDumpException(const std::string& dump);

// Checks an upload as the collection server sees it: POST to "/api/upload",
// the fields channel, sign, timestamp, version in that order, "sign" right
// for the timestamp, the timestamp within [earliest, latest], then the part
// "file" carrying exactly the dump under its own name.
::testing::AssertionResult IsReportOf(const Request& upload, const std::wstring& dump_path,
                                      std::time_t earliest, std::time_t latest);

// The *.dmp files of a folder (full paths).
std::vector<std::wstring> DumpsIn(const std::wstring& folder);

// The folder named by an environment variable of the tests' namespace, as
// a Windows path with a final backslash.
std::wstring FolderFromEnvironment(const char* variable);

}  // namespace korvac_test
