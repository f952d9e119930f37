/*
 * Takes over downloads that the engine announces through protocol events. OnWillBegin records a
 * Download keyed by the engine's guid, builds its item and asks the client's download handler for
 * a path through a callback, which runs Continue on the UI thread. Continue settles the target
 * path, asking the user when told to. The staged file is moved by Finish, which runs from
 * whichever comes second of Continue and the engine's "completed" state. Cancel and Finish remove
 * the entry before they report, and updates reach the handler only once the download was
 * continued.
 */
#include "browser/download_manager.h"

#include <commdlg.h>
#include <cctype>
#include <shlobj.h>

#include "common/text.h"
#include "common/unique_handle.h"
#include "include/base/cef_logging.h"
#include "lifecycle/runtime.h"

namespace korvac::runtime {
namespace {

// Hands the client's choice back to the manager on the UI thread; only the first Continue counts,
// and a call after the runtime is gone does nothing.
class BeforeDownloadCallback : public CefBeforeDownloadCallback {
 public:
  explicit BeforeDownloadCallback(std::string guid) : guid_(std::move(guid)) {}
  void Continue(const CefString& download_path, bool show_dialog) override {
    Runtime* runtime = Runtime::Get();
    if (!runtime || used_) return;
    used_ = true;
    std::string guid = guid_;
    std::wstring path = download_path.ToWString();
    // The guid and path are copied into the lambda so that it stays usable when posted and run
    // after this callback is released.
    auto run = [guid, path, show_dialog] {
      if (Runtime* r = Runtime::Get()) r->downloads().Continue(guid, path, show_dialog);
    };
    // Running at once on the UI thread means that a handler which continues inside
    // OnBeforeDownload has its target set before OnWillBegin checks used().
    if (runtime->ui().IsCurrent())
      run();
    else
      runtime->ui().Post(run);
  }
  bool used() const { return used_; }

 private:
  std::string guid_;
  bool used_ = false;
  IMPLEMENT_REFCOUNTING(BeforeDownloadCallback);
};

// Cancel posts the manager's Cancel by guid to the UI thread; a guid that already finished or was
// cancelled has no entry there and is ignored.
class ItemCallback : public CefDownloadItemCallback {
 public:
  explicit ItemCallback(std::string guid) : guid_(std::move(guid)) {}
  void Cancel() override {
    std::string guid = guid_;
    if (Runtime* r = Runtime::Get())
      r->ui().Post([guid] { Runtime::Get()->downloads().Cancel(guid); });
  }
  // The engine's protocol cannot hold a download; these are logged, not
  // silently accepted.
  void Pause() override { LOG(WARNING) << "Pausing a download is not supported"; }
  void Resume() override { LOG(WARNING) << "Resuming a download is not supported"; }

 private:
  std::string guid_;
  IMPLEMENT_REFCOUNTING(ItemCallback);
};

// The user's Downloads known folder, or an empty string when the lookup fails.
std::wstring DefaultFolder() {
  PWSTR folder = nullptr;
  const HRESULT found = SHGetKnownFolderPath(FOLDERID_Downloads, 0, nullptr, &folder);
  const korvac::UniqueCoTaskMem owned(folder);  // freed also when the call failed
  return SUCCEEDED(found) ? std::wstring(folder) : std::wstring();
}

// The system's save dialog; empty when the user cancels.
std::wstring AskForPath(HWND owner, const std::wstring& initial) {
  wchar_t file[MAX_PATH * 4] = {};
  size_t slash = initial.find_last_of(L"\\/");
  std::wstring name = slash == std::wstring::npos ? initial : initial.substr(slash + 1);
  std::wstring folder = slash == std::wstring::npos ? std::wstring() : initial.substr(0, slash);
  wcsncpy(file, name.c_str(), MAX_PATH * 4 - 1);
  OPENFILENAMEW ofn = {};
  ofn.lStructSize = sizeof(ofn);
  ofn.hwndOwner = owner;
  ofn.lpstrFile = file;
  ofn.nMaxFile = MAX_PATH * 4;
  ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  // OFN_NOCHANGEDIR keeps the process's working directory as it was after the dialog closes.
  ofn.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_EXPLORER | OFN_NOCHANGEDIR;
  if (!GetSaveFileNameW(&ofn)) return {};
  return file;
}

// The engine names a download by a UUID, which is also the name of its file
// in the staging folder; anything else ("..\\" and the like) would steer the
// runtime's moves and deletions out of that folder.
bool IsDownloadId(const std::string& guid) {
  // The 8-4-4-4-12 layout: 36 characters, dashes at 8, 13, 18 and 23, hex digits of either case
  // everywhere else.
  if (guid.size() != 36) return false;
  for (size_t i = 0; i < guid.size(); ++i) {
    char c = guid[i];
    bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? c != '-' : !isxdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

}  // namespace

void DownloadManager::OnWillBegin(const Json& params) {
  Runtime* runtime = Runtime::Get();
  std::string guid = Str(params, "guid");
  if (!IsDownloadId(guid)) {
    LOG(WARNING) << "Ignored a download whose id is no UUID";
    return;
  }
  // A second begin for a known guid is ignored, so the first entry and its pending handler call
  // stand.
  if (downloads_.count(guid)) return;
  // Falls back to the most recently listed browser when the frame belongs to none.
  CefRefPtr<BrowserImpl> browser = runtime->BrowserForFrame(Str(params, "frameId"));
  if (!browser) {
    auto all = runtime->Browsers();
    if (!all.empty()) browser = all.back();
  }
  CefRefPtr<CefDownloadHandler> handler =
      browser && browser->client() ? browser->client()->GetDownloadHandler() : nullptr;
  // The entry exists before the handler check so that Cancel finds it, tells the engine to stop
  // and deletes the staged file; with no handler nothing is reported, since continued is still
  // false.
  Download& d = downloads_[guid];
  d.guid = guid;
  d.browser = browser;
  // Ids start at 1 and grow by one for each accepted download.
  d.item = new DownloadItemImpl();
  d.item->id = next_id_++;
  d.item->url = Utf8ToWide(Str(params, "url"));
  d.item->suggested = Utf8ToWide(Str(params, "suggestedFilename"));
  if (!handler) {
    Cancel(guid);
    return;
  }
  // After the handler returns, this local pointer being the only reference means the handler kept
  // none, so no later Continue can come.
  CefRefPtr<BeforeDownloadCallback> callback = new BeforeDownloadCallback(guid);
  handler->OnBeforeDownload(browser.get(), d.item.get(), d.item->suggested, callback.get());
  // A download nobody continued, and nobody can continue any more, ends here.
  if (!callback->used() && callback->HasOneRef()) Cancel(guid);
}

// Without a slash the path counts as a bare name: with the suggested name "a.zip", an empty path
// becomes "<Downloads>\\a.zip" and "b.zip" becomes "<Downloads>\\b.zip"; a path holding any slash
// is used as given. When the engine already finished, the file is moved at once.
void DownloadManager::Continue(const std::string& guid, const std::wstring& path,
                               bool show_dialog) {
  auto it = downloads_.find(guid);
  if (it == downloads_.end()) return;
  Download& d = it->second;
  std::wstring target = path;
  if (target.empty() || target.find_first_of(L"\\/") == std::wstring::npos) {
    std::wstring name = target.empty() ? d.item->suggested : target;
    std::wstring folder = DefaultFolder();
    target = folder.empty() ? name : folder + L"\\" + name;
  }
  if (show_dialog) {
    // The dialog is owned by the browser's window when there is one; cancelling the dialog cancels
    // the download.
    target = AskForPath(d.browser ? d.browser->hwnd() : nullptr, target);
    if (target.empty()) {
      Cancel(guid);
      return;
    }
  }
  d.continued = true;
  d.target = target;
  d.item->full_path = target;
  if (d.engine_finished) Finish(guid);
}

// Asks the engine to stop, removes the entry and deletes the staged file, whose name is the guid.
// The handler hears of the cancellation only when the item was neither complete nor cancelled
// already and the download had been continued.
void DownloadManager::Cancel(const std::string& guid) {
  auto it = downloads_.find(guid);
  if (it == downloads_.end()) return;
  Runtime::Get()->devtools().Send("Browser.cancelDownload", {{"guid", guid}});
  // A copy, because erasing destroys the entry while its browser and item are still needed for the
  // report.
  Download d = it->second;
  downloads_.erase(it);
  std::wstring staged = Runtime::Get()->download_folder() + L"\\" + Utf8ToWide(guid);
  DeleteFileW(staged.c_str());
  if (!d.item->canceled && !d.item->complete) {
    d.item->canceled = true;
    if (d.continued) Notify(d);
  }
}

// A linear scan over all entries; finished and cancelled downloads have none.
bool DownloadManager::HasDownloadIn(const BrowserImpl* browser) const {
  for (const auto& entry : downloads_)
    if (entry.second.browser.get() == browser) return true;
  return false;
}

// "completed" only marks the engine as done until Continue has set a target; "canceled" removes
// the entry without asking the engine again or deleting the staged file; any other state is
// reported once continued.
void DownloadManager::OnProgress(const Json& params) {
  std::string guid = Str(params, "guid");
  auto it = downloads_.find(guid);
  if (it == downloads_.end()) return;
  Download& d = it->second;
  d.item->total = Int(params, "totalBytes");
  d.item->received = Int(params, "receivedBytes");
  std::string state = Str(params, "state");
  if (state == "completed") {
    d.engine_finished = true;
    if (d.continued) Finish(guid);
  } else if (state == "canceled") {
    d.item->canceled = true;
    Download copy = d;
    downloads_.erase(it);
    if (copy.continued) Notify(copy);
  } else if (d.continued) {
    Notify(d);
  }
}

// MOVEFILE_COPY_ALLOWED lets the move cross volumes, and write-through returns only once the file
// is on disk. On success the received count becomes the total when one is known: 0 of 0 stays 0,
// 900 of 1000 becomes 1000. On failure the item ends cancelled, and either way the handler is
// told.
void DownloadManager::Finish(const std::string& guid) {
  auto it = downloads_.find(guid);
  if (it == downloads_.end()) return;
  Download d = it->second;
  downloads_.erase(it);
  std::wstring staged = Runtime::Get()->download_folder() + L"\\" + Utf8ToWide(guid);
  if (MoveFileExW(staged.c_str(), d.target.c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH)) {
    d.item->complete = true;
    d.item->received = d.item->total > 0 ? d.item->total : d.item->received;
  } else {
    // Reporting success for a file that is not where it was asked for would
    // lose it silently.
    LOG(ERROR) << "A download could not be saved to " << WideToUtf8(d.target) << " (error "
               << GetLastError() << ")";
    DeleteFileW(staged.c_str());
    d.item->canceled = true;
  }
  Notify(d);
}

// Each update gets a new ItemCallback; nothing is reported when the browser, its client or its
// handler is missing.
void DownloadManager::Notify(Download& d) {
  if (!d.browser || !d.browser->client()) return;
  CefRefPtr<CefDownloadHandler> handler = d.browser->client()->GetDownloadHandler();
  if (!handler) return;
  CefRefPtr<ItemCallback> callback = new ItemCallback(d.guid);
  handler->OnDownloadUpdated(d.browser.get(), d.item.get(), callback.get());
}

}  // namespace korvac::runtime
