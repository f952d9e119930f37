#include "client/cef_handle.h"

#include <windows.h>
#include <shellapi.h>

#include <optional>
#include <string>

#include "client/error_page.h"
#include "client/external_link.h"
#include "client/popup_placement.h"
#include "common/text.h"
#include "include/base/cef_logging.h"
#include "include/cef_task.h"
#include "include/cef_app.h"

namespace {

constexpr int kWindowIcon = 100;

// Carries CloseEveryBrowser over to the UI thread; holds the handler alive
// until it has run.
class CloseEveryBrowserTask : public CefTask {
 public:
  CloseEveryBrowserTask(CefRefPtr<cefHandle> handler, bool force_close)
      : handler_(handler), force_close_(force_close) {}
  void Execute() override { handler_->CloseEveryBrowser(force_close_); }

 private:
  CefRefPtr<cefHandle> handler_;
  bool force_close_;
  IMPLEMENT_REFCOUNTING(CloseEveryBrowserTask);
};

bool OpensNewWindow(cef_window_open_disposition_t disposition) {
  return disposition == WOD_NEW_FOREGROUND_TAB || disposition == WOD_NEW_BACKGROUND_TAB ||
         disposition == WOD_NEW_POPUP || disposition == WOD_NEW_WINDOW;
}

}  // namespace

bool cefHandle::OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefProcessId source_process,
                                         CefRefPtr<CefProcessMessage> message) {
  if (message && message->GetName() == CefString("msg_from_render")) {
    CefRefPtr<CefListValue> arguments = message->GetArgumentList();
    if (arguments && arguments->GetSize() > 0 && arguments->GetType(0) == VTYPE_STRING &&
        arguments->GetString(0) == CefString("closeBrowser")) {
      CloseEveryBrowser(true);
    }
  }
  return true;
}

void cefHandle::OnTitleChange(CefRefPtr<CefBrowser> browser, const CefString& title) {
  SetWindowTextW(browser->GetHost()->GetWindowHandle(), title.ToWString().c_str());
}

bool cefHandle::OnBeforePopup(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                              const CefString& target_url, const CefString& target_frame_name,
                              CefLifeSpanHandler::WindowOpenDisposition target_disposition,
                              bool user_gesture, const CefPopupFeatures& popupFeatures,
                              CefWindowInfo& windowInfo, CefRefPtr<CefClient>& client,
                              CefBrowserSettings& settings, bool* no_javascript_access) {
  if (!OpensNewWindow(target_disposition)) return false;

  const std::string url = target_url.ToString();
  if (const std::optional<std::string> marked = korvac::MarkedForDefaultBrowser(url)) {
    // Any frame of any page can ask for this, without a click: the shell
    // gets only a web address, never a program, a file or a URL handler.
    // The popup is cancelled whether or not the shell found a browser.
    if (const std::optional<std::string> web = korvac::WebAddressForShell(*marked)) {
      ShellExecuteW(nullptr, L"open", korvac::Utf8ToWide(*web).c_str(), nullptr, nullptr,
                    SW_SHOWMAXIMIZED);
    } else {
      LOG(WARNING) << "A popup for the default web browser was dropped: \""
                   << korvac::AddressForLog(*marked) << "\" is not a web address";
    }
    return true;
  }

  const std::optional<korvac::PopupSize> size = korvac::PopupSizeFromUrl(url);
  if (!size) return false;
  windowInfo.width = size->width;
  windowInfo.height = size->height;
  WINDOWINFO opener{};
  opener.cbSize = sizeof(opener);
  if (GetWindowInfo(browser->GetHost()->GetWindowHandle(), &opener)) {
    const korvac::PopupPlacement placed = korvac::CenterOver(
        {opener.rcWindow.left, opener.rcWindow.top, opener.rcWindow.right, opener.rcWindow.bottom},
        *size);
    windowInfo.x = placed.x;
    windowInfo.y = placed.y;
  }
  return false;
}

void cefHandle::OnAfterCreated(CefRefPtr<CefBrowser> browser) {
  const HWND window = browser->GetHost()->GetWindowHandle();
  // LoadIcon's icons are shared resources of the module: never destroyed.
  const HICON icon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kWindowIcon));
  SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
  SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
  browserList.push_back(browser);
}

void cefHandle::OnBeforeClose(CefRefPtr<CefBrowser> browser) {
  for (auto it = browserList.begin(); it != browserList.end(); ++it) {
    if ((*it)->IsSame(browser)) {
      browserList.erase(it);
      break;
    }
  }
  if (browserList.empty()) CefQuitMessageLoop();
}

void cefHandle::OnLoadError(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                            CefLoadHandler::ErrorCode errorCode, const CefString& errorText,
                            const CefString& failedUrl) {
  // A cancelled load (the user went elsewhere) is no failure worth a page.
  if (errorCode == ERR_ABORTED) return;
  frame->LoadString(korvac::BuildErrorPage(failedUrl.ToString(), errorText.ToString(), errorCode),
                    failedUrl);
}

void cefHandle::OnBeforeDownload(CefRefPtr<CefBrowser> browser,
                                 CefRefPtr<CefDownloadItem> download_item,
                                 const CefString& suggested_name,
                                 CefRefPtr<CefBeforeDownloadCallback> callback) {
  callback->Continue(suggested_name, true);
}

void cefHandle::OnDownloadUpdated(CefRefPtr<CefBrowser> browser,
                                  CefRefPtr<CefDownloadItem> download_item,
                                  CefRefPtr<CefDownloadItemCallback> callback) {
  // A link that only downloads leaves an empty popup behind; close it once
  // the file is saved.
  if (download_item->IsComplete() && browser->IsPopup() && !browser->HasDocument()) {
    browser->GetHost()->CloseBrowser(true);
  }
}

void cefHandle::CloseEveryBrowser(bool force_close) {
  if (!CefCurrentlyOn(TID_UI)) {
    CefPostTask(TID_UI, new CloseEveryBrowserTask(this, force_close));
    return;
  }
  // A forced close may report OnBeforeClose before CloseBrowser returns, which
  // edits the list; walk a copy.
  const std::list<CefRefPtr<CefBrowser>> browsers = browserList;
  for (const CefRefPtr<CefBrowser>& browser : browsers) {
    browser->GetHost()->CloseBrowser(force_close);
  }
}
