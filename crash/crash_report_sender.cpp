/*
 * Sends crash reports under a daily cap. The day and that day's count are kept in memory and also
 * in the checkpoint file when one is named. The constructor loads the file, each successful send
 * raises the count and rewrites it, and a new UTC day resets the count before the cap is checked.
 */
#include "crash/crash_report_sender.h"

#include <windows.h>

#include <cstdio>

#include "common/unique_handle.h"
#include "crash/http_upload.h"

namespace google_breakpad {
namespace {

// Whole days since the epoch, for example 172800 seconds divided by 86400 gives day 2.
int Today() { return static_cast<int>(std::time(nullptr) / (24 * 60 * 60)); }

}  // namespace

CrashReportSender::CrashReportSender(const std::wstring& checkpoint_file)
    : checkpoint_file_(checkpoint_file) {
  if (!checkpoint_file_.empty()) ReadCheckpoint();
}

ReportResult CrashReportSender::SendCrashReport(
    const std::wstring& url, const std::map<std::wstring, std::wstring>& parameters,
    const std::map<std::wstring, std::wstring>& files, std::wstring* report_code) {
  const int today = Today();
  if (last_sent_day_ != today) {
    last_sent_day_ = today;
    reports_sent_ = 0;
  }
  // A negative cap never throttles, and a cap of 0 throttles every send.
  if (max_reports_per_day_ >= 0 && reports_sent_ >= max_reports_per_day_) {
    return RESULT_THROTTLED;
  }
  int limit = upload_time_limit_ms_;
  int status = 0;
  const bool sent = HTTPUpload::SendMultipartPostRequest(
      url, parameters, files, limit >= 0 ? &limit : nullptr, report_code, &status);
  // A nonzero status means the server answered, so the result is rejected. Failed sends never
  // count toward the cap.
  if (!sent) return status != 0 ? RESULT_REJECTED : RESULT_FAILED;
  ++reports_sent_;
  if (!checkpoint_file_.empty()) WriteCheckpoint();
  return RESULT_SUCCEEDED;
}

// The checkpoint holds one line: "<day> <reports sent that day>".
void CrashReportSender::ReadCheckpoint() {
  korvac::UniqueFileHandle file(CreateFileW(checkpoint_file_.c_str(), GENERIC_READ,
                                            FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                            FILE_ATTRIBUTE_NORMAL, nullptr));
  char text[64] = {};
  DWORD read = 0;
  // Reads at most 63 bytes so the zeroed last byte keeps the text terminated for sscanf. A missing
  // file leaves the counters at zero.
  if (!file || !ReadFile(file.get(), text, sizeof(text) - 1, &read, nullptr)) return;
  int day = 0;
  int sent = 0;
  if (std::sscanf(text, "%d %d", &day, &sent) == 2 && sent >= 0) {
    last_sent_day_ = day;
    reports_sent_ = sent;
  }
}

void CrashReportSender::WriteCheckpoint() const {
  korvac::UniqueFileHandle file(CreateFileW(checkpoint_file_.c_str(), GENERIC_WRITE, 0, nullptr,
                                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return;
  char text[64] = {};
  const int length = std::snprintf(text, sizeof(text), "%d %d\n", last_sent_day_, reports_sent_);
  DWORD written = 0;
  WriteFile(file.get(), text, static_cast<DWORD>(length), &written, nullptr);
}

}  // namespace google_breakpad
