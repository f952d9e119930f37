#pragma once

#include <map>
#include <string>

#include "browser/browser_impl.h"
#include "include/cef_download_handler.h"
#include "protocol/json_util.h"

namespace korvac::runtime {

class DownloadItemImpl;

// Downloads are taken over from the engine: it saves into a staging folder
// under a generated name, and the runtime moves the finished file to the
// path the client chose (or the user chose in the system's save dialog).
// UI thread only.
class DownloadManager {
 public:
  void OnWillBegin(const Json& params);
  void OnProgress(const Json& params);
  void Continue(const std::string& guid, const std::wstring& path, bool show_dialog);
  void Cancel(const std::string& guid);
  // True while a download started in the browser is neither complete nor
  // cancelled.
  bool HasDownloadIn(const BrowserImpl* browser) const;

 private:
  struct Download {
    std::string guid;
    CefRefPtr<BrowserImpl> browser;
    CefRefPtr<DownloadItemImpl> item;
    bool continued = false;
    bool engine_finished = false;
    std::wstring target;
  };
  void Notify(Download& d);
  void Finish(const std::string& guid);

  std::map<std::string, Download> downloads_;
  uint32 next_id_ = 1;
};

class DownloadItemImpl : public CefDownloadItem {
 public:
  bool IsValid() override { return true; }
  bool IsInProgress() override { return !complete && !canceled; }
  bool IsComplete() override { return complete; }
  bool IsCanceled() override { return canceled; }
  int64 GetCurrentSpeed() override { return 0; }
  int GetPercentComplete() override {
    if (complete) return 100;
    return total > 0 ? static_cast<int>(received * 100 / total) : -1;
  }
  int64 GetTotalBytes() override { return total; }
  int64 GetReceivedBytes() override { return received; }
  CefString GetFullPath() override { return full_path; }
  uint32 GetId() override { return id; }
  CefString GetURL() override { return url; }
  CefString GetOriginalUrl() override { return url; }
  CefString GetSuggestedFileName() override { return suggested; }
  CefString GetContentDisposition() override { return CefString(); }
  CefString GetMimeType() override { return CefString(); }

  uint32 id = 0;
  std::wstring url, suggested, full_path;
  int64 total = 0, received = 0;
  bool complete = false, canceled = false;
  IMPLEMENT_REFCOUNTING(DownloadItemImpl);
};

}  // namespace korvac::runtime
