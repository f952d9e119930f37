#pragma once

#include <ctime>
#include <map>
#include <string>

#include "crash/exception_handler.h"

namespace korvac {

// Where crash reports go: fixed at build time, like the front end's address.
constexpr wchar_t kCrashUploadUrl[] = L"http://crash.halvorn.cn/api/upload";

// The dumps' folder as the handler is given it: the current folder.
constexpr wchar_t kCrashDumpFolder[] = L".";

// A crashed process waits for its upload no longer than this (connecting,
// sending and receiving together); its window stays frozen meanwhile.
constexpr int kCrashUploadTimeLimitMs = 5000;

// The text whose MD5 digest signs a report sent at the timestamp.
std::string CrashSigningText(const std::string& timestamp);

// The form fields of a report sent at the time: "channel", "sign",
// "timestamp" and "version".
std::map<std::wstring, std::wstring> CrashReportFields(std::time_t now);

// The dump to upload, as the handler's callback names it: "<id>.dmp" in the
// current folder, or in the folder the handler had to use instead.
std::wstring CrashDumpFile(const wchar_t* dump_path, const wchar_t* minidump_id);

// The handler's minidump callback: uploads the dump with the signed fields
// (one attempt, the answer unused) and hands back Breakpad's verdict.
bool UploadCrashReport(const wchar_t* dump_path, const wchar_t* minidump_id, void* context,
                       EXCEPTION_POINTERS* exinfo, google_breakpad::MDRawAssertionInfo* assertion,
                       bool succeeded);

}  // namespace korvac
