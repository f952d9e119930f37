/*
 * Checks what the client's crash reporting produces: an upload received by CrashServer, and the
 * minidump files it leaves. ParseMultipart splits an upload's body into parts with Header and
 * Quoted, and IsReportOf builds on it to compare a report with the dump it should carry.
 * ReadDumpException checks a dump's header and stream bounds before asking dbghelp for its
 * streams.
 */
#include "crash_check.h"

#include <dbghelp.h>

#include <cstdlib>

#include "client/crash_report.h"
#include "client_run.h"
#include "common/text.h"

namespace korvac_test {
namespace {

// Finds a header by name, case-insensitively, among CRLF-separated lines and returns its value
// without leading spaces, or an empty string when absent. For "content-type: text/plain" and the
// name "Content-Type" it gives "text/plain"; the colon must follow the name directly, so
// "Content-Types:" does not match.
std::string Header(const std::string& headers, const std::string& name) {
  size_t at = 0;
  while (at < headers.size()) {
    size_t end = headers.find("\r\n", at);
    if (end == std::string::npos) end = headers.size();
    const std::string line = headers.substr(at, end - at);
    if (line.size() > name.size() && _strnicmp(line.c_str(), name.c_str(), name.size()) == 0 &&
        line[name.size()] == ':') {
      return line.substr(line.find_first_not_of(' ', name.size() + 1));
    }
    at = end + 2;
  }
  return {};
}

// Gives what lies between the quotes of the first key="..." in the text, unescaped, or nothing
// when either quote is missing.
std::optional<std::string> Quoted(const std::string& text, const std::string& key) {
  const std::string start = key + "=\"";
  const size_t at = text.find(start);
  if (at == std::string::npos) return std::nullopt;
  const size_t end = text.find('"', at + start.size());
  if (end == std::string::npos) return std::nullopt;
  return text.substr(at + start.size(), end - at - start.size());
}

}  // namespace

std::string CrashServerAddress() {
  const char* address = std::getenv("KORVAC_TEST_CRASH_ADDRESS");
  return address ? address : "";
}

// Listens on the address from the environment at port 80 and answers uploads with "ok"; a silent
// server holds that answer for ten minutes.
CrashServer::CrashServer(bool silent) : LoopbackServer(CrashServerAddress().c_str(), 80) {
  SetPage("/api/upload", "ok", "text/plain");
  if (silent) SetDelay("/api/upload", std::chrono::minutes(10));
}

// Passes Requests() on as is, with no filtering by target.
std::vector<Request> CrashServer::Uploads() { return Requests(); }

std::optional<std::vector<FormPart>> ParseMultipart(const Request& request) {
  // The header is looked up under its lower-case name, and the boundary is everything after the
  // prefix, quotes included.
  const auto type = request.headers.find("content-type");
  const std::string prefix = "multipart/form-data; boundary=";
  if (type == request.headers.end() || type->second.rfind(prefix, 0) != 0) return std::nullopt;
  const std::string delimiter = "--" + type->second.substr(prefix.size());
  const std::string& body = request.body;
  std::vector<FormPart> parts;
  size_t at = 0;
  for (;;) {
    // Each part, and the end, begins with the delimiter at the current position; anything else
    // fails the whole body.
    if (body.compare(at, delimiter.size(), delimiter) != 0) return std::nullopt;
    at += delimiter.size();
    // The closing delimiter must be followed by exactly "--\r\n" and nothing more.
    if (body.compare(at, std::string::npos, "--\r\n") == 0) return parts;
    if (body.compare(at, 2, "\r\n") != 0) return std::nullopt;
    at += 2;
    const size_t head_end = body.find("\r\n\r\n", at);
    if (head_end == std::string::npos) return std::nullopt;
    const std::string headers = body.substr(at, head_end - at);
    const std::string disposition = Header(headers, "Content-Disposition");
    if (disposition.rfind("form-data; ", 0) != 0) return std::nullopt;
    FormPart part;
    const std::optional<std::string> name = Quoted(disposition, "name");
    if (!name) return std::nullopt;
    part.name = *name;
    part.filename = Quoted(disposition, "filename");
    if (const std::string content_type = Header(headers, "Content-Type"); !content_type.empty()) {
      part.content_type = content_type;
    }
    at = head_end + 4;
    // A part's data runs up to the CRLF before the next delimiter, so that CRLF belongs to the
    // boundary, not the data.
    const size_t end = body.find("\r\n" + delimiter, at);
    if (end == std::string::npos) return std::nullopt;
    part.data = body.substr(at, end - at);
    parts.push_back(std::move(part));
    at = end + 2;
  }
}

std::optional<DumpException> ReadDumpException(const std::string& dump) {
  if (dump.size() < sizeof(MINIDUMP_HEADER)) return std::nullopt;
  const auto* header = reinterpret_cast<const MINIDUMP_HEADER*>(dump.data());
  // "MDMP" read as a little-endian number.
  if (header->Signature != 0x504D444D || LOWORD(header->Version) != MINIDUMP_VERSION) {
    return std::nullopt;
  }
  // Every stream the directory names must lie inside the file.
  if (header->StreamDirectoryRva + header->NumberOfStreams * sizeof(MINIDUMP_DIRECTORY) >
      dump.size()) {
    return std::nullopt;
  }
  const auto* directory =
      reinterpret_cast<const MINIDUMP_DIRECTORY*>(dump.data() + header->StreamDirectoryRva);
  for (ULONG i = 0; i < header->NumberOfStreams; ++i) {
    // Widened to 64 bits so offset plus size cannot wrap past the check; after this loop each
    // stream dbghelp returns starts and ends inside the buffer.
    if (ULONG64{directory[i].Location.Rva} + directory[i].Location.DataSize > dump.size()) {
      return std::nullopt;
    }
  }
  void* base = const_cast<char*>(dump.data());
  void* stream = nullptr;
  ULONG size = 0;
  // A dump with no exception stream, or one too short for it, gives nothing.
  if (!MiniDumpReadDumpStream(base, ExceptionStream, nullptr, &stream, &size) ||
      size < sizeof(MINIDUMP_EXCEPTION_STREAM)) {
    return std::nullopt;
  }
  const auto* exception = static_cast<const MINIDUMP_EXCEPTION_STREAM*>(stream);
  DumpException found;
  found.thread_id = exception->ThreadId;
  found.code = exception->ExceptionRecord.ExceptionCode;
  found.address = exception->ExceptionRecord.ExceptionAddress;
  if (MiniDumpReadDumpStream(base, ThreadListStream, nullptr, &stream, &size) &&
      size >= sizeof(ULONG32)) {
    const auto* threads = static_cast<const MINIDUMP_THREAD_LIST*>(stream);
    for (ULONG32 i = 0; i < threads->NumberOfThreads; ++i) {
      if (threads->Threads[i].ThreadId == found.thread_id) found.thread_listed = true;
    }
  }
  if (MiniDumpReadDumpStream(base, google_breakpad::MD_ASSERTION_INFO_STREAM, nullptr, &stream,
                             &size) &&
      size == sizeof(google_breakpad::MDRawAssertionInfo)) {
    found.assertion_type = static_cast<const google_breakpad::MDRawAssertionInfo*>(stream)->type;
  }
  return found;
}

::testing::AssertionResult IsReportOf(const Request& upload, const std::wstring& dump_path,
                                      std::time_t earliest, std::time_t latest) {
  if (upload.method != "POST" || upload.target != "/api/upload") {
    return ::testing::AssertionFailure() << upload.method << " " << upload.target;
  }
  const std::optional<std::vector<FormPart>> parts = ParseMultipart(upload);
  if (!parts) return ::testing::AssertionFailure() << "not a well-formed multipart/form-data body";
  // The five parts must come in this order, and only the last, the dump, carries a file name.
  const char* names[] = {"channel", "sign", "timestamp", "version", "file"};
  if (parts->size() != 5) return ::testing::AssertionFailure() << parts->size() << " parts";
  for (size_t i = 0; i < 5; ++i) {
    if ((*parts)[i].name != names[i]) {
      return ::testing::AssertionFailure() << "part " << i << " is " << (*parts)[i].name;
    }
    if ((*parts)[i].filename.has_value() != (i == 4)) {
      return ::testing::AssertionFailure() << "part " << names[i] << ": file name out of place";
    }
  }
  const std::string& timestamp = (*parts)[2].data;
  const long long seconds = std::atoll(timestamp.c_str());
  // Only plain digits within [earliest, latest] pass; an empty or signed value fails.
  if (timestamp.empty() || timestamp.find_first_not_of("0123456789") != std::string::npos ||
      seconds < earliest || seconds > latest) {
    return ::testing::AssertionFailure() << "timestamp " << timestamp << " outside [" << earliest
                                         << ", " << latest << "]";
  }
  const std::time_t now = static_cast<std::time_t>(seconds);
  // The first four parts must equal what CrashReportFields gives for the uploaded timestamp, so
  // fields derived from the time are checked against that same time.
  const auto expected = korvac::CrashReportFields(now);
  for (size_t i = 0; i < 4; ++i) {
    const std::string wanted = korvac::WideToUtf8(expected.at(korvac::Utf8ToWide(names[i])));
    if ((*parts)[i].data != wanted) {
      return ::testing::AssertionFailure()
             << names[i] << " is \"" << (*parts)[i].data << "\", not \"" << wanted << "\"";
    }
  }
  // The uploaded file name must be the dump's base name, after its last backslash.
  const std::wstring name = dump_path.substr(dump_path.find_last_of(L'\\') + 1);
  const FormPart& file = (*parts)[4];
  if (*file.filename != korvac::WideToUtf8(name)) {
    return ::testing::AssertionFailure() << "file name " << *file.filename;
  }
  if (file.data != ReadFileText(dump_path)) {
    return ::testing::AssertionFailure() << "the uploaded bytes differ from the dump";
  }
  return ::testing::AssertionSuccess();
}

std::vector<std::wstring> DumpsIn(const std::wstring& folder) {
  std::vector<std::wstring> dumps;
  WIN32_FIND_DATAW found{};
  // The folder must end in a backslash, since the pattern and the found names are appended to it;
  // a missing folder or no match gives an empty list.
  korvac::UniqueFindHandle find(FindFirstFileW((folder + L"*.dmp").c_str(), &found));
  if (!find) return dumps;
  do {
    dumps.push_back(folder + found.cFileName);
  } while (FindNextFileW(find.get(), &found));
  return dumps;
}

std::wstring FolderFromEnvironment(const char* variable) {
  const char* unix_path = std::getenv(variable);
  if (!unix_path || !*unix_path) return {};
  // The variable holds a Linux path, turned into a Windows one; the trailing backslash lets
  // callers such as DumpsIn append names.
  std::wstring path = korvac::AnsiToWide(korvac::test::FromLinuxPath(unix_path));
  if (path.back() != L'\\') path += L'\\';
  return path;
}

}  // namespace korvac_test
