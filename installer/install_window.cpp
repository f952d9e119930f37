/*
 * Runs the installer's skinned window and takes it through its three steps: choosing the folder,
 * copying with a progress bar, and the outcome. OnCreate loads the skin and caches pointers to its
 * named controls, and Notify turns their clicks into folder changes, panel toggles and the start
 * of the installation. StartInstallation hands the checked folder to task_, whose worker reports
 * back through WM_INSTALL_PROGRESS to OnProgress. A timer on the wheel control steps banner_step
 * through NextBannerFrame every 100 ms to cross-fade two banner pictures. failed_ is set on the
 * first error report and blocks later progress reports and the client launch.
 */
#include "installer/install_window.h"

#include <shlobj.h>
#include <shellapi.h>

#include <cstdio>
#include <cctype>
#include <cstring>

#include "common/unique_handle.h"
#include "installer/client_control.h"
#include "installer/disk_space.h"
#include "installer/install_root.h"
#include "installer/paths.h"
#include "skin/button_gif.h"
#include "skin/control.h"
#include "skin/frame_window.h"
#include "skin/progress.h"

namespace korvac {
namespace {

constexpr UINT kBannerTimer = 1000;
// 99 steps of 100 ms make the 9.9-second banner cycle.
constexpr UINT kBannerPeriodMs = 100;
// Appended to the chosen root, so "D:\" shows as "D:\Korvac\".
constexpr char kClientFolder[] = "Korvac\\";
// The warning colour of the folder panel's refusals.
constexpr uint32_t kWarningColour = 0xFFD0342C;
// Like kWarningColour, written to the skin as "#" plus eight hex digits.
constexpr uint32_t kDiskInfoColour = 0xFF5B6B7F;

// Process-wide: the banner keeps its place for the whole run.
int banner_step = 0;

void Show(SkinUI::CControlUI* control, bool shown) {
  if (control != nullptr) control->SetVisible(shown);
}

void SetText(SkinUI::CControlUI* control, const std::string& text) {
  if (control != nullptr) control->SetText(text.c_str());
}

void SetTextColour(SkinUI::CControlUI* control, uint32_t colour) {
  if (control == nullptr) return;
  char value[16];
  // 0xFF5B6B7F becomes "#FF5B6B7F", nine characters and a terminator, which fits in 16.
  std::snprintf(value, sizeof(value), "#%08X", colour);
  control->SetAttribute("textcolor", value);
}

// A folder the installation can be written to: a drive letter with its
// root backslash, or a UNC share.
bool IsAbsoluteFolder(const std::string& folder) {
  // "D:\" passes here, while "D:Korvac" fails because its third character is not a backslash.
  if (folder.size() >= 3 && std::isalpha(static_cast<unsigned char>(folder[0])) &&
      folder[1] == ':' && folder[2] == '\\')
    return true;
  // A share must start with exactly two backslashes: "\\srv" passes, while "\Korvac\" and "\\\x"
  // fail.
  return folder.size() > 2 && folder[0] == '\\' && folder[1] == '\\' && folder[2] != '\\';
}

int CALLBACK BrowseCallback(HWND window, UINT message, LPARAM, LPARAM start_folder) {
  // start_folder is the c_str() pointer BrowseForInstallFolder placed in lParam. It stays valid
  // because that call waits for the dialog to close.
  if (message == BFFM_INITIALIZED && start_folder != 0)
    SendMessageA(window, BFFM_SETSELECTIONA, TRUE, start_folder);
  return 0;
}

}  // namespace

BannerFrame NextBannerFrame(int& step) {
  // Step climbs 10, 20 … 980 and then wraps to 0, giving 99 values per cycle.
  step = step >= 980 ? 0 : step + 10;
  BannerFrame frame{};
  frame.reload = step == 0;
  int first_limit = 490;
  int second_limit = 250;
  frame.picture = 122;
  // The second half of the cycle shows the other picture with its fade limits moved on by 500.
  if (step >= 500) {
    frame.picture = 137;
    first_limit = 990;
    second_limit = 750;
  }
  // The fade rises with the step and then falls back. Step 240 gives 240 % 250 = 240, step 260
  // gives (490 − 260) % 250 = 230, step 490 gives 0, and step 980 gives (990 − 980) % 250 = 10.
  frame.fade = step < second_limit ? step % 250 : (first_limit - step) % 250;
  return frame;
}

CInstallFrameWnd::CInstallFrameWnd() = default;
CInstallFrameWnd::~CInstallFrameWnd() = default;

SkinUI::CControlUI* CInstallFrameWnd::CreateControl(const char* tag) {
  // Any other tag returns nullptr.
  if (std::strcmp(tag, "ButtonGif") == 0) return new SkinUI::CButtonGifUI;
  return nullptr;
}

// After this, no member may be touched.
void CInstallFrameWnd::OnFinalMessage(HWND) { delete this; }

LRESULT CInstallFrameWnd::OnCreate() {
  const LONG_PTR style = GetWindowLongPtrA(hwnd_, GWL_STYLE);
  SetWindowLongPtrA(hwnd_, GWL_STYLE, style | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
  host_.Init(hwnd_);
  SkinUI::CDialogBuilder builder;
  host_.AttachDialog(builder.Create(MAKEINTRESOURCEA(130), "XML", nullptr, &host_));
  host_.AddNotifier(this);
  // FindControl may return nullptr for a name the skin lacks, which is why every later use checks
  // these pointers.
  install_now_ = host_.FindControl("installNowBtn");
  licence_ = host_.FindControl("licenseBtn");
  install_dir_ = host_.FindControl("installDir");
  reset_dir_ = host_.FindControl("resetdir");
  browse_ = host_.FindControl("browseBtn");
  browse_back_ = host_.FindControl("browseBtn1");
  explorer_ = host_.FindControl("explorer");
  finish_ = host_.FindControl("finishBtn");
  SkinUI::CControlUI* progress = host_.FindControl("progress");
  // The bar is reached through its "Progress" interface rather than a plain cast of the control.
  progress_ = progress ? static_cast<SkinUI::CProgressUI*>(progress->GetInterface("Progress"))
                       : nullptr;
  step1_ = host_.FindControl("install_step_1");
  step2_ = host_.FindControl("install_step_2");
  step3_ = host_.FindControl("install_step_3");
  browse_panel_ = host_.FindControl("browsedirbg");
  wheel_ = host_.FindControl("wheel");
  progress_panel_ = host_.FindControl("progressbg");
  disk_info_ = host_.FindControl("diskInfo");
  finish_text_ = host_.FindControl("finishText");
  return 0;
}

LRESULT CInstallFrameWnd::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  LRESULT result = 0;
  switch (message) {
    case WM_CREATE:
      // The window's own cases run first, then the frame handler, then the skin host, and last the
      // default window procedure.
      return OnCreate();
    case WM_DESTROY:
      PostQuitMessage(0);
      return CWindowWnd::HandleMessage(message, wparam, lparam);
    case WM_KEYDOWN:
      // Escape posts a quit without destroying the window.
      if (wparam == VK_ESCAPE) {
        PostQuitMessage(0);
        return 0;
      }
      break;  // the folder's text box edits with the other keys
    case WM_SYSCOMMAND:
      if (wparam == SC_CLOSE) {
        PostQuitMessage(0);
        return 0;
      }
      return CWindowWnd::HandleMessage(message, wparam, lparam);
    case WM_INSTALL_PROGRESS:
      OnProgress(wparam, lparam);
      // The percent and the error come straight from the worker's posted wparam and lparam.
      return 1;
    default:
      break;
  }
  if (SkinUI::HandleFrameMessage(host_, hwnd_, message, wparam, lparam, result)) return result;
  if (host_.MessageHandler(message, wparam, lparam, result)) return result;
  return CWindowWnd::HandleMessage(message, wparam, lparam);
}

void CInstallFrameWnd::Notify(SkinUI::NotifyMsgUI& msg) {
  if (msg.type == "windowinit") {
    ResetFolder();
    if (progress_ != nullptr) {
      // A range of 0 to 100 lets OnProgress pass the worker's percent through unchanged.
      progress_->SetMinValue(0);
      progress_->SetMaxValue(100);
      progress_->SetValue(0);
    }
#ifndef KORVAC_STILL_BANNER  // the window benchmark's build without the banner
    host_.SetTimer(wheel_, kBannerTimer, kBannerPeriodMs);
#endif
    return;
  }
  if (msg.type == "timer") {
    // Timers from any other control are ignored.
    if (msg.sender != nullptr && msg.sender->GetName() == "wheel") AdvanceBanner();
    return;
  }
  if (msg.type != "click" || msg.sender == nullptr) return;
  SkinUI::CControlUI* sender = msg.sender;
  if (sender->GetName() == "closeBtn") {
    PostQuitMessage(0);
  } else if (sender->GetName() == "minimizeBtn") {
    ::SendMessageA(hwnd_, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  } else if (sender == licence_) {
    // A missing browser leaves the installer as it was.
    ShellExecuteA(nullptr, "open", kLicenceUrl, nullptr, nullptr, SW_SHOWNORMAL);
  } else if (sender == reset_dir_) {
    ResetFolder();
  } else if (sender == browse_) {
    ShowPanel(true);
  } else if (sender == browse_back_) {
    ShowPanel(false);
  } else if (sender == explorer_) {
    // The picker opens at the folder currently typed, and cancelling leaves the text as it was.
    std::string chosen = BrowseForInstallFolder(install_dir_ ? install_dir_->GetText() : "");
    if (!chosen.empty()) SetFolder(chosen);
  } else if (sender == install_now_) {
    StartInstallation();
  } else if (sender == finish_) {
    // A failed installation has no client to start.
    if (!failed_) task_.LaunchClient();
    PostQuitMessage(0);
  }
}

void CInstallFrameWnd::ShowPanel(bool shown) {
  Show(browse_panel_, shown);
  Show(browse_, !shown);
  Show(browse_back_, shown);
}

void CInstallFrameWnd::ResetFolder() {
  std::string root;
  FindDefaultInstallRoot(root);
  SetFolder(root);
}

void CInstallFrameWnd::SetFolder(std::string root) {
  // Space is measured on the root before the client folder is appended, so the root must exist.
  EnsureTrailingBackslash(root);
  UpdateDiskInfo(root);
  SetText(install_dir_, root + kClientFolder);
}

// The payload's real size and the space the user may still use (quotas
// included), not a constant and the drive's total.
void CInstallFrameWnd::UpdateDiskInfo(const std::string& folder) {
  const DiskSpace space = MeasureDiskSpace(folder);
  if (!space.available) return;
  // An unknown payload size is shown as 0.0M.
  const double required_mb = space.required ? *space.required / 1048576.0 : 0.0;
  char text[128];
  std::snprintf(text, sizeof(text), "所需空间: %0.1fM  可用空间: %lluG", required_mb,
                static_cast<unsigned long long>(*space.available >> 30));
  SetTextColour(disk_info_, kDiskInfoColour);
  SetText(disk_info_, text);
}

std::string CInstallFrameWnd::BrowseForInstallFolder(const std::string& start_folder) {
  BROWSEINFOA info{};
  info.hwndOwner = hwnd_;
  info.lpszTitle = "请选择安装目录:";
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_EDITBOX | BIF_NEWDIALOGSTYLE;
  info.lpfn = BrowseCallback;
  info.lParam = reinterpret_cast<LPARAM>(start_folder.c_str());
  // The holder frees the shell's ID list on every return path.
  const korvac::UniqueCoTaskMem item(SHBrowseForFolderA(&info));
  if (!item) return std::string();
  char path[MAX_PATH] = {};
  const bool converted = SHGetPathFromIDListA(static_cast<PIDLIST_ABSOLUTE>(item.get()), path);
  // A failed conversion returns empty, just as a cancel does.
  return converted ? path : std::string();
}

void CInstallFrameWnd::AdvanceBanner() {
  const BannerFrame frame = NextBannerFrame(banner_step);
  // This happens once per cycle, when the step wraps to 0.
  if (frame.reload) {
    host_.RemoveAllImages();
    host_.ReloadImages();
  }
  // Without the wheel control the step still advances, so the cycle keeps its timing.
  if (wheel_ == nullptr) return;
  char image[96];
  std::snprintf(image, sizeof(image), " res='%d' restype='png' fade='%d'", frame.picture,
                frame.fade);
  wheel_->SetBkImage(image);
}

bool CInstallFrameWnd::RefuseFolder(const std::string& folder) {
  const char* reason = nullptr;
  // Checks run in order: empty, then not absolute, and only then disk space.
  if (folder.empty()) {
    reason = "请填写安装目录。";
  } else if (!IsAbsoluteFolder(folder)) {
    reason = "请填写完整的安装目录，例如 D:\\Korvac\\。";
  }
  std::string text;
  if (reason != nullptr) {
    text = reason;
  } else {
    const DiskSpace space = MeasureDiskSpace(folder);
    // When either size cannot be read, the installation is allowed to go ahead.
    if (!space.required || !space.available || space.Enough()) return false;
    char needed[160];
    std::snprintf(needed, sizeof(needed), "磁盘空间不足：需要 %0.1fM，仅剩 %0.1fM，请选择其他目录。",
                  *space.required / 1048576.0, *space.available / 1048576.0);
    text = needed;
  }
  // The panel is opened so that the refusal in diskInfo can be seen.
  ShowPanel(true);
  SetTextColour(disk_info_, kWarningColour);
  SetText(disk_info_, text);
  return true;
}

void CInstallFrameWnd::StartInstallation() {
  std::string folder = install_dir_ ? install_dir_->GetText() : std::string();
  // The backslash is added before the checks, so the folder that is checked is exactly the one the
  // task receives.
  EnsureTrailingBackslash(folder);
  if (RefuseFolder(folder)) return;
  Show(step1_, false);
  Show(step2_, true);
  Show(progress_panel_, true);
  task_.set_install_folder(folder);
  Show(browse_panel_, false);
  // Paint the copying step before the wait for a running client.
  UpdateWindow(hwnd_);
  CloseRunningClient();
  // The folder is set before Prepare and Start, and the window handle given to Start is where
  // WM_INSTALL_PROGRESS is posted.
  task_.Prepare();
  task_.Start(hwnd_);
}

void CInstallFrameWnd::OnProgress(WPARAM percent, LPARAM error) {
  // Once failed, even a later report of 100 leaves the failed outcome in place.
  if (failed_) return;
  if (error != 0) {
    ShowFailure();
    return;
  }
  if (progress_ != nullptr) progress_->SetValue(static_cast<int>(percent));
  if (percent >= 100) {
    Show(step2_, false);
    Show(step3_, true);
    // The shortcut is made only on a report of 100 or more without an error.
    task_.CreateDesktopShortcut();
  }
}

// The worker reported an error: what it wrote stays, but nothing points the
// user at an installation that is not whole.
void CInstallFrameWnd::ShowFailure() {
  failed_ = true;
  SetTextColour(finish_text_, kWarningColour);
  // The worker's own reason when it kept one.
  const char* reason = InstallFailureText(task_.failure());
  // When the worker's reason is an empty string, the fixed text is used instead.
  SetText(finish_text_, *reason != 0 ? reason : "安装未完成，请检查安装目录后重试。");
  SetText(finish_, "关闭");
  Show(step1_, false);
  Show(step2_, false);
  Show(step3_, true);
}

}  // namespace korvac
