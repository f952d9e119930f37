#pragma once

#include <windows.h>

#include <string>

#include "installer/install_task.h"
#include "skin/dialog_builder.h"
#include "skin/skin_host.h"
#include "skin/ui_types.h"
#include "skin/window_wnd.h"

namespace SkinUI {
class CControlUI;
class CProgressUI;
}  // namespace SkinUI

namespace korvac {

// The licence page the link in the bottom bar opens.
constexpr char kLicenceUrl[] = "https://kr.halvorn.cn/act/yhxy/regservice.html";

// One step of the banner's 9.9-second cycle: `step` (0 to 980 in tens)
// moves on and the picture and fade to draw at the new step come back.
struct BannerFrame {
  int picture;  // resource id, 122 or 137
  int fade;     // 0 (transparent) to 240
  bool reload;  // the cycle starts again: the image cache is emptied
};
BannerFrame NextBannerFrame(int& step);

// The installer's window, drawn from skin 130: the licence and the folder
// (step 1), the copy with its progress bar (step 2), and the outcome (step
// 3): finished, with the button that starts the client, or failed, with a
// button that only closes. The object deletes itself when its window is
// destroyed while the message loop still runs; otherwise the caller deletes
// it after the loop.
class CInstallFrameWnd : public SkinUI::CWindowWnd,
                         public SkinUI::INotifyUI,
                         public SkinUI::IDialogBuilderCallback {
 public:
  CInstallFrameWnd();
  ~CInstallFrameWnd() override;

  CInstallTask& task() { return task_; }
  SkinUI::CSkinHostUI& skin() { return host_; }
  // The space the installation needs and the space left to the user on the
  // drive of `folder`, in "diskInfo"; unchanged when the drive cannot be read.
  void UpdateDiskInfo(const std::string& folder);
  // The shell's folder picker opened at `start_folder`; empty when cancelled.
  std::string BrowseForInstallFolder(const std::string& start_folder);
  void AdvanceBanner();
  bool failed() const { return failed_; }

  // SkinUI::INotifyUI
  void Notify(SkinUI::NotifyMsgUI& msg) override;
  // SkinUI::IDialogBuilderCallback
  SkinUI::CControlUI* CreateControl(const char* tag) override;

 protected:
  const char* GetWindowClassName() const override { return "UIMainFrame"; }
  UINT GetClassStyle() const override { return CS_DBLCLKS; }
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;
  void OnFinalMessage(HWND hwnd) override;

 private:
  LRESULT OnCreate();
  void OnProgress(WPARAM percent, LPARAM error);
  void ResetFolder();
  void SetFolder(std::string root);
  void StartInstallation();
  // Says in the folder panel why the installation cannot start; false when
  // it can.
  bool RefuseFolder(const std::string& folder);
  void ShowFailure();
  void ShowPanel(bool shown);

  SkinUI::CSkinHostUI host_;
  SkinUI::CControlUI* install_now_ = nullptr;
  SkinUI::CControlUI* licence_ = nullptr;
  SkinUI::CControlUI* install_dir_ = nullptr;
  SkinUI::CControlUI* reset_dir_ = nullptr;
  SkinUI::CControlUI* browse_ = nullptr;
  SkinUI::CControlUI* browse_back_ = nullptr;
  SkinUI::CControlUI* explorer_ = nullptr;
  SkinUI::CControlUI* finish_ = nullptr;
  SkinUI::CProgressUI* progress_ = nullptr;
  SkinUI::CControlUI* step1_ = nullptr;
  SkinUI::CControlUI* step2_ = nullptr;
  SkinUI::CControlUI* step3_ = nullptr;
  SkinUI::CControlUI* browse_panel_ = nullptr;
  SkinUI::CControlUI* wheel_ = nullptr;
  SkinUI::CControlUI* progress_panel_ = nullptr;
  SkinUI::CControlUI* disk_info_ = nullptr;
  SkinUI::CControlUI* finish_text_ = nullptr;
  CInstallTask task_;
  bool failed_ = false;
};

}  // namespace korvac
