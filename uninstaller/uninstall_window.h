#pragma once

#include <windows.h>

#include "skin/dialog_builder.h"
#include "skin/skin_host.h"
#include "skin/ui_types.h"
#include "skin/window_wnd.h"
#include "uninstaller/uninstall_task.h"

namespace SkinUI {
class CControlUI;
class COptionUI;
class CProgressUI;
class CRichEditUI;
}  // namespace SkinUI

namespace korvac {

// The uninstaller's wizard, drawn from skin 114: a question, a short exit
// survey (whose answers are never read), the removal with its progress and
// a last step that says what became of the install folder. The object
// deletes itself when its window is destroyed.
class CUnInstallFrameWnd : public SkinUI::CWindowWnd,
                           public SkinUI::INotifyUI,
                           public SkinUI::IDialogBuilderCallback {
 public:
  CUnInstallFrameWnd();
  ~CUnInstallFrameWnd() override;

  CUnInstallTask& task() { return task_; }
  // The controls, for tests that read the window's state back.
  SkinUI::CSkinHostUI& skin() { return host_; }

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
  void OnProgress(int percent);
  void StartRemoval();
  void RelabelQuestion(bool ticked_before_click);
  void ShowOutcome();
  void ShowStep(SkinUI::CControlUI* from, SkinUI::CControlUI* to);

  SkinUI::CSkinHostUI host_;
  SkinUI::CControlUI* next1_ = nullptr;
  SkinUI::CControlUI* next_ = nullptr;
  SkinUI::CControlUI* close1_ = nullptr;
  SkinUI::CControlUI* uninstall_ = nullptr;
  SkinUI::CControlUI* close2_ = nullptr;
  SkinUI::CControlUI* finish_ = nullptr;
  SkinUI::CProgressUI* progress_ = nullptr;
  SkinUI::CControlUI* step1_ = nullptr;
  SkinUI::CControlUI* step2_ = nullptr;
  SkinUI::CControlUI* step3_ = nullptr;
  SkinUI::CControlUI* step4_ = nullptr;
  SkinUI::COptionUI* col1_ = nullptr;
  SkinUI::COptionUI* col2_ = nullptr;
  SkinUI::COptionUI* col3_ = nullptr;
  SkinUI::COptionUI* ask_ = nullptr;
  SkinUI::CRichEditUI* reason_ = nullptr;
  SkinUI::CControlUI* done_text_ = nullptr;
  SkinUI::CControlUI* done_detail_ = nullptr;
  SkinUI::CControlUI* done_path_ = nullptr;
  CUnInstallTask task_;
};

}  // namespace korvac
