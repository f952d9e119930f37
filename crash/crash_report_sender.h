#pragma once

#include <ctime>
#include <map>
#include <string>

namespace google_breakpad {

enum ReportResult {
  RESULT_FAILED = 0,  // no answer: the server could not be reached in time
  RESULT_REJECTED,    // the server answered, but not with 200
  RESULT_SUCCEEDED,   // the server took the report
  RESULT_THROTTLED    // today's reports are used up; nothing was sent
};

// Sends crash reports with HTTPUpload, at most a set number a day. With a
// checkpoint file the day's count survives the process; with an empty name
// it is kept in memory only.
class CrashReportSender {
 public:
  explicit CrashReportSender(const std::wstring& checkpoint_file);

  // A negative number (the default) means no limit.
  void set_max_reports_per_day(int reports) { max_reports_per_day_ = reports; }
  int max_reports_per_day() const { return max_reports_per_day_; }

  // Bounds each upload, connecting, sending and receiving together; a
  // negative number (the default) leaves the system's time-outs in charge.
  void set_upload_time_limit(int milliseconds) { upload_time_limit_ms_ = milliseconds; }

  // One attempt. The server's answer goes to report_code when given.
  ReportResult SendCrashReport(const std::wstring& url,
                               const std::map<std::wstring, std::wstring>& parameters,
                               const std::map<std::wstring, std::wstring>& files,
                               std::wstring* report_code);

 private:
  void ReadCheckpoint();
  void WriteCheckpoint() const;

  std::wstring checkpoint_file_;
  int max_reports_per_day_ = -1;
  int upload_time_limit_ms_ = -1;
  int last_sent_day_ = 0;  // days since 1970 (UTC) of the count below
  int reports_sent_ = 0;
};

}  // namespace google_breakpad
