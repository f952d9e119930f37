/*
 * Uploads a crash dump from Breakpad's minidump callback. CrashReportFields reads the time once
 * into a decimal string. That string serves as the timestamp field and goes into the signing text,
 * whose MD5 hex digest becomes the sign field. CrashDumpFile resolves the dump's path, and
 * UploadCrashReport sends the fields and the file through one CrashReportSender.
 */
#include "client/crash_report.h"

#include <cwchar>

#include "common/text.h"
#include "crash/crash_report_sender.h"
#include "crash/md5_digest.h"

namespace korvac {
namespace {

constexpr char kChannel[] = "1.0.0.101";
constexpr char kVersion[] = "2.0.0.0";
constexpr char kSigningSalt[] = "pxrua&9c471";

}  // namespace

std::string CrashSigningText(const std::string& timestamp) {
  // After the salt, the fields follow in the same alphabetical key order as the form: channel,
  // timestamp, version.
  return std::string(kSigningSalt) + "channel=" + kChannel + "&timestamp=" + timestamp +
         "&version=" + kVersion;
}

std::map<std::wstring, std::wstring> CrashReportFields(std::time_t now) {
  // Read once: the field and the signature carry the same second.
  const std::string timestamp = std::to_string(static_cast<long long>(now));
  return {
      {L"channel", AnsiToWide(kChannel)},
      {L"sign", AnsiToWide(Md5Hex(CrashSigningText(timestamp)))},
      {L"timestamp", AnsiToWide(timestamp)},
      {L"version", AnsiToWide(kVersion)},
  };
}

std::wstring CrashDumpFile(const wchar_t* dump_path, const wchar_t* minidump_id) {
  const std::wstring file = std::wstring(minidump_id) + L".dmp";
  // A dump in the current folder is named bare, so it resolves against the process's working
  // folder; any other folder is joined to the name with a backslash.
  if (wcscmp(dump_path, kCrashDumpFolder) == 0) return file;
  return std::wstring(dump_path) + L"\\" + file;
}

bool UploadCrashReport(const wchar_t* dump_path, const wchar_t* minidump_id, void*,
                       EXCEPTION_POINTERS*, google_breakpad::MDRawAssertionInfo*, bool succeeded) {
  // No checkpoint file: nothing about earlier reports is kept or read.
  google_breakpad::CrashReportSender sender(L"");
  sender.set_upload_time_limit(kCrashUploadTimeLimitMs);
  const std::map<std::wstring, std::wstring> files = {
      {L"file", CrashDumpFile(dump_path, minidump_id)}};
  std::wstring answer;
  sender.SendCrashReport(kCrashUploadUrl, CrashReportFields(std::time(nullptr)), files, &answer);
  return succeeded;
}

}  // namespace korvac
