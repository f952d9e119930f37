/*
 * Shows the system open dialog for one file input and returns the chosen file system paths. Run
 * builds the dialog from a Request, sets its options and file types, and blocks in Show while the
 * owner's message loop keeps running. dialog_ points at the dialog only during Show, so a Dismiss
 * that arrives from that loop can close it and mark the result as dismissed. Run and Dismiss must
 * be called on the same thread, since dialog_ and dismissed_ are plain fields.
 */
#include "pickers/file_chooser.h"

#include "common/com_ptr.h"
#include "common/scoped_com.h"
#include "common/text.h"
#include "common/unique_handle.h"
#include "pickers/file_types.h"
#include "include/base/cef_logging.h"

namespace korvac::runtime {

std::vector<std::wstring> FileChooser::Run(HWND owner, const Request& request) {
  std::vector<std::wstring> chosen;
  // A non-null dialog_ means an earlier Run on this object is still inside Show. A second call,
  // reached through that dialog's message loop, returns no paths.
  if (dialog_) return chosen;  // one dialog at a time
  korvac::ScopedCom com;
  korvac::ComPtr<IFileOpenDialog> dialog;
  HRESULT hr = CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IFileOpenDialog, dialog.put_void());
  if (FAILED(hr)) {
    LOG(ERROR) << "The open dialog could not be made (" << std::hex << hr << ")";
    return chosen;
  }
  // GetOptions keeps the dialog's own defaults and adds to them. If it fails, options stays 0 and
  // only the flags below are set.
  FILEOPENDIALOGOPTIONS options = 0;
  dialog->GetOptions(&options);
  options |= FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST | FOS_FILEMUSTEXIST | FOS_NOCHANGEDIR;
  // A folder request takes precedence, so multiple selection is never combined with picking
  // folders.
  if (request.folder) options |= FOS_PICKFOLDERS;
  else if (request.multiple) options |= FOS_ALLOWMULTISELECT;
  dialog->SetOptions(options);
  // The names outlive SetFileTypes: the dialog keeps the pointers.
  const std::vector<FileType> types = FileTypesForAccept(request.accept);
  if (!request.folder) {
    std::vector<COMDLG_FILTERSPEC> specs;
    for (const FileType& t : types) specs.push_back({t.name.c_str(), t.patterns.c_str()});
    dialog->SetFileTypes(static_cast<UINT>(specs.size()), specs.data());
    // The file type index is 1-based. It selects the first entry, which is the accepted types
    // whenever the accept list yielded any, and otherwise "all files".
    dialog->SetFileTypeIndex(1);
  }
  dialog->SetTitle(request.folder ? L"选择文件夹" : L"打开");

  // dialog_ is cleared as soon as Show returns, so running() is true only while the dialog can be
  // seen.
  dialog_ = dialog.get();
  dismissed_ = false;
  hr = dialog->Show(owner);
  dialog_ = nullptr;
  // A Dismiss makes Show return the cancelled code. Checking dismissed_ as well means a choice
  // that races with Dismiss is still discarded.
  if (dismissed_ || FAILED(hr)) {
    if (hr != HRESULT_FROM_WIN32(ERROR_CANCELLED) && !dismissed_)
      LOG(ERROR) << "The open dialog failed (" << std::hex << hr << ")";
    return chosen;
  }
  korvac::ComPtr<IShellItemArray> items;
  if (FAILED(dialog->GetResults(items.put()))) return chosen;
  DWORD count = 0;
  items->GetCount(&count);
  for (DWORD i = 0; i < count; ++i) {
    korvac::ComPtr<IShellItem> item;
    if (FAILED(items->GetItemAt(i, item.put()))) continue;
    PWSTR path = nullptr;
    const HRESULT named = item->GetDisplayName(SIGDN_FILESYSPATH, &path);
    // GetDisplayName allocates its string with the COM task allocator. The guard takes the string
    // even when the call failed and path is still null.
    const korvac::UniqueCoTaskMem owned(path);
    // Items without a file system path, or with an empty one, are skipped, so the count of
    // returned paths can be smaller than count.
    if (SUCCEEDED(named) && path && *path) chosen.emplace_back(path);
  }
  return chosen;
}

// Dismiss has an effect only while Run is inside Show. Otherwise it does nothing, and dismissed_
// is left for the next Run to reset.
void FileChooser::Dismiss() {
  if (!dialog_) return;
  dismissed_ = true;
  dialog_->Close(HRESULT_FROM_WIN32(ERROR_CANCELLED));
}

}  // namespace korvac::runtime
