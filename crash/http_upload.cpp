/*
 * Sends a multipart/form-data POST with WinINet on a thread of its own, so that the caller can
 * bound the whole exchange. SendMultipartPostRequest splits the URL, reads each file whole, builds
 * the body under a GUID-based boundary and fills an Exchange. RunWithin hands a shared_ptr copy of
 * that Exchange to a new thread running Exchange::Run, which opens the session, connection and
 * request in that order and records the status and the answer. The caller reads those results only
 * when the thread ended in time and Run got to its end.
 */
#include "crash/http_upload.h"

#include <windows.h>
#include <wininet.h>

#include <memory>
#include <optional>
#include <vector>

#include "common/text.h"
#include "common/unique_handle.h"
#include "crash/guid_text.h"
#include "crash/multipart_body.h"

namespace google_breakpad {
namespace {

// Tells UniqueResource how to close a WinINet handle, with nullptr as the empty value.
struct InternetHandleTraits {
  using Type = HINTERNET;
  static Type Empty() { return nullptr; }
  static void Close(Type handle) { ::InternetCloseHandle(handle); }
};
using UniqueInternet = korvac::UniqueResource<InternetHandleTraits>;

// Answers are read up to this size; a crash server has nothing long to say.
constexpr size_t kMaxAnswer = 64 * 1024;

std::optional<std::string> ReadWholeFile(const std::wstring& path) {
  korvac::UniqueFileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  LARGE_INTEGER size{};
  // Files of 2^31 bytes or more are refused, since ReadFile takes a DWORD length and the whole
  // file is held in one string.
  if (!file || !GetFileSizeEx(file.get(), &size) || size.QuadPart > 0x7FFFFFFF) {
    return std::nullopt;
  }
  std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
  DWORD read = 0;
  // An empty file skips the read and yields an empty string; a short read counts as a failure.
  if (!bytes.empty() &&
      (!ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) ||
       read != bytes.size())) {
    return std::nullopt;
  }
  return bytes;
}

// Both separators are accepted: "C:\d/a.dmp" gives "a.dmp", and a path without any separator comes
// back whole.
std::wstring BaseName(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// One request, owned jointly by the caller and the thread that sends it, so
// that a caller whose time is up can leave the thread behind safely.
struct Exchange {
  std::wstring host;
  INTERNET_PORT port = 0;
  std::wstring object;  // path and query
  bool secure = false;
  std::wstring headers;
  std::string body;
  DWORD step_timeout_ms = 0;  // 0: the system's own

  // Set only at the very end of Run, after the status has been read, so a failure at any step
  // leaves it false.
  bool answered = false;
  int status = 0;
  std::string answer;

  void Run() {
    UniqueInternet session(
        InternetOpenW(L"Korvac crash report", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
    if (!session) return;
    // Zero leaves WinINet's own time-outs in place.
    if (step_timeout_ms) {
      for (DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT,
                           INTERNET_OPTION_RECEIVE_TIMEOUT}) {
        InternetSetOptionW(session.get(), option, &step_timeout_ms, sizeof(step_timeout_ms));
      }
    }
    UniqueInternet connection(InternetConnectW(session.get(), host.c_str(), port, nullptr,
                                               nullptr, INTERNET_SERVICE_HTTP, 0, 0));
    if (!connection) return;
    const wchar_t* accept[] = {L"*/*", nullptr};
    // Redirects are not followed, and no cache, cookies or dialogs are used.
    DWORD flags = INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_COOKIES |
                  INTERNET_FLAG_NO_UI | INTERNET_FLAG_NO_AUTO_REDIRECT |
                  INTERNET_FLAG_PRAGMA_NOCACHE;
    if (secure) flags |= INTERNET_FLAG_SECURE;
    UniqueInternet request(HttpOpenRequestW(connection.get(), L"POST", object.c_str(), nullptr,
                                            nullptr, accept, flags, 0));
    if (!request) return;
    if (!HttpSendRequestW(request.get(), headers.c_str(), static_cast<DWORD>(headers.size()),
                          body.data(), static_cast<DWORD>(body.size()))) {
      return;
    }
    DWORD code = 0;
    DWORD size = sizeof(code);
    if (!HttpQueryInfoW(request.get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &code,
                        &size, nullptr)) {
      return;
    }
    char buffer[4096];
    DWORD read = 0;
    // The size is checked before each read, so the answer can pass kMaxAnswer by up to one buffer,
    // for example 65535 + 4096 bytes.
    while (answer.size() < kMaxAnswer &&
           InternetReadFile(request.get(), buffer, sizeof(buffer), &read) && read > 0) {
      answer.append(buffer, read);
    }
    status = static_cast<int>(code);
    answered = true;
  }
};

DWORD WINAPI RunExchange(void* parameter) {
  // Takes ownership of the heap copy of the shared_ptr made by RunWithin, so the Exchange lives
  // until Run returns even after the caller has given up.
  std::unique_ptr<std::shared_ptr<Exchange>> exchange(
      static_cast<std::shared_ptr<Exchange>*>(parameter));
  (*exchange)->Run();
  return 0;
}

// Runs the exchange on a thread of its own and waits for it at most the
// time limit (INFINITE for none). WinINet's own time-outs bound single steps
// only, and not reliably, so the limit is kept here; a thread still busy
// then is left to finish on its own.
bool RunWithin(const std::shared_ptr<Exchange>& exchange, DWORD limit_ms) {
  // The thread gets its own reference; if the thread cannot be created, nothing else will free it.
  auto* parameter = new std::shared_ptr<Exchange>(exchange);
  korvac::UniqueHandle thread(CreateThread(nullptr, 0, RunExchange, parameter, 0, nullptr));
  if (!thread) {
    delete parameter;
    return false;
  }
  // On time-out only the thread handle is closed here; closing the handle does not stop the
  // thread, which finishes with its own reference.
  return WaitForSingleObject(thread.get(), limit_ms) == WAIT_OBJECT_0;
}

}  // namespace

bool HTTPUpload::SendMultipartPostRequest(const std::wstring& url,
                                          const std::map<std::wstring, std::wstring>& parameters,
                                          const std::map<std::wstring, std::wstring>& files,
                                          int* timeout_ms, std::wstring* response_body,
                                          int* response_code) {
  // The outputs are cleared first, so every early return leaves a code of 0 and an empty body.
  if (response_code) *response_code = 0;
  if (response_body) response_body->clear();

  // InternetCrackUrlW copies the host and the path into these buffers; the lengths passed in are
  // their capacities.
  wchar_t host[INTERNET_MAX_HOST_NAME_LENGTH + 1] = {};
  std::wstring object(INTERNET_MAX_URL_LENGTH + 1, L'\0');
  URL_COMPONENTSW parts{};
  parts.dwStructSize = sizeof(parts);
  parts.lpszHostName = host;
  parts.dwHostNameLength = INTERNET_MAX_HOST_NAME_LENGTH + 1;
  parts.lpszUrlPath = object.data();
  parts.dwUrlPathLength = static_cast<DWORD>(object.size());
  if (!InternetCrackUrlW(url.c_str(), 0, 0, &parts) ||
      (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) ||
      host[0] == L'\0') {
    return false;
  }

  auto exchange = std::make_shared<Exchange>();
  exchange->host = host;
  exchange->port = parts.nPort;
  // c_str() cuts the oversized buffer at the first NUL, dropping its unused tail.
  exchange->object = object.c_str();
  if (exchange->object.empty()) exchange->object = L"/";
  exchange->secure = parts.nScheme == INTERNET_SCHEME_HTTPS;

  std::vector<std::pair<std::string, std::string>> fields;
  for (const auto& [name, value] : parameters) {
    fields.emplace_back(korvac::WideToUtf8(name), korvac::WideToUtf8(value));
  }
  std::vector<korvac::MultipartFile> file_parts;
  for (const auto& [name, path] : files) {
    std::optional<std::string> bytes = ReadWholeFile(path);
    // One unreadable file stops the request before anything is sent.
    if (!bytes) return false;
    file_parts.push_back(
        {korvac::WideToUtf8(name), korvac::WideToUtf8(BaseName(path)), std::move(*bytes)});
  }
  // A boundary that happens to occur in the content is drawn again.
  std::string boundary;
  // BuildMultipartBody refuses a boundary that occurs in the content, value_or turns that into an
  // empty body, and the loop draws again, up to four times; a built body is never empty, since it
  // always ends with the closing delimiter.
  for (int attempt = 0; attempt < 4 && exchange->body.empty(); ++attempt) {
    boundary = "----------------korvac" + korvac::WideToUtf8(korvac::NewGuidText());
    exchange->body = BuildMultipartBody(boundary, fields, file_parts).value_or(std::string());
  }
  if (exchange->body.empty()) return false;
  exchange->headers = L"Content-Type: " + korvac::Utf8ToWide(korvac::MultipartContentType(boundary));

  DWORD limit = INFINITE;
  if (timeout_ms) {
    // A limit of 5000 waits up to 5000 ms and gives each step 5000 ms. A zero or negative limit
    // makes the wait return at once, and each step gets 1 ms, because 0 would mean the system's
    // own time-outs in Run.
    limit = *timeout_ms > 0 ? static_cast<DWORD>(*timeout_ms) : 0;
    exchange->step_timeout_ms = limit > 0 ? limit : 1;
  }
  // The thread must have ended within the limit and Run must have read a status.
  if (!RunWithin(exchange, limit) || !exchange->answered) return false;
  if (response_code) *response_code = exchange->status;
  if (response_body) *response_body = korvac::Utf8ToWide(exchange->answer);
  // Any other status, including a redirect that was not followed, returns false even though the
  // outputs are filled.
  return exchange->status == 200;
}

}  // namespace google_breakpad
