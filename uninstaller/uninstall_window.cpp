/*
 * Runs the uninstaller's wizard window. OnCreate builds skin resource 114 into the host, registers
 * the window for its notifications and caches the named controls. Notify turns button clicks into
 * step changes: the answer buttons show step 2, and the uninstall button calls StartRemoval, which
 * starts the task's worker. The worker reports back through WM_UNINSTALL_PROGRESS, and at 100 the
 * wizard shows step 4 with the folder's outcome. A cached pointer stays null when the skin lacks
 * that name, so the code checks each one before using it.
 */
#include "uninstaller/uninstall_window.h"

#include <cstring>
#include <string>

#include "skin/button_gif.h"
#include "skin/control.h"
#include "skin/frame_window.h"
#include "skin/option.h"
#include "skin/progress.h"
#include "skin/rich_edit.h"
#include "uninstaller/client_closer.h"

namespace korvac {
namespace {

// The limit is set on the reason box at windowinit; the test types 80 characters and expects 70 to
// remain.
constexpr LONG kReasonLimit = 70;

// Looks the control up by name and asks it for the named interface. It returns null when no
// control has that name; the interface pointer is cast without any further check.
template <typename T>
T* Find(SkinUI::CSkinHostUI& host, const char* name, const char* interface_name) {
  SkinUI::CControlUI* control = host.FindControl(name);
  return control ? static_cast<T*>(control->GetInterface(interface_name)) : nullptr;
}

// Missing controls are skipped, so every text update can be made without its own null check.
void SetText(SkinUI::CControlUI* control, const char* text) {
  if (control != nullptr) control->SetText(text);
}

}  // namespace

CUnInstallFrameWnd::CUnInstallFrameWnd() = default;
CUnInstallFrameWnd::~CUnInstallFrameWnd() = default;

// The dialog builder calls this for the tags in the skin. Only "ButtonGif" is built here, and
// every other tag gets null.
SkinUI::CControlUI* CUnInstallFrameWnd::CreateControl(const char* tag) {
  if (std::strcmp(tag, "ButtonGif") == 0) return new SkinUI::CButtonGifUI;
  return nullptr;
}

// The object owns itself and is deleted as the window's last message, so nothing may touch it
// after this.
void CUnInstallFrameWnd::OnFinalMessage(HWND) { delete this; }

LRESULT CUnInstallFrameWnd::OnCreate() {
  const LONG_PTR style = GetWindowLongPtrA(hwnd_, GWL_STYLE);
  // Clipping siblings and children keeps the frame's painting off the areas its child windows
  // cover.
  SetWindowLongPtrA(hwnd_, GWL_STYLE, style | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
  host_.Init(hwnd_);
  SkinUI::CDialogBuilder builder;
  // Passing this as the callback routes custom tags to CreateControl while the tree is built.
  SkinUI::CControlUI* root = builder.Create(MAKEINTRESOURCEA(114), "XML", this, &host_);
  // The lookups below run after the tree is attached to the host.
  host_.AttachDialog(root);
  host_.AddNotifier(this);
  next1_ = host_.FindControl("next1");
  next_ = host_.FindControl("next");
  close1_ = host_.FindControl("close1Btn");
  uninstall_ = host_.FindControl("uninstall");
  close2_ = host_.FindControl("close2Btn");
  finish_ = host_.FindControl("finishBtn");
  // Find is used where a typed interface is needed; the others keep the base control.
  progress_ = Find<SkinUI::CProgressUI>(host_, "progress", "Progress");
  step1_ = host_.FindControl("uninstStep_1");
  step2_ = host_.FindControl("uninstStep_2");
  step3_ = host_.FindControl("uninstStep_3");
  step4_ = host_.FindControl("uninstStep_4");
  col1_ = Find<SkinUI::COptionUI>(host_, "col1", "Option");
  col2_ = Find<SkinUI::COptionUI>(host_, "col2", "Option");
  col3_ = Find<SkinUI::COptionUI>(host_, "col3", "Option");
  ask_ = Find<SkinUI::COptionUI>(host_, "ask", "Option");
  reason_ = Find<SkinUI::CRichEditUI>(host_, "reasonText", "RichEdit");
  done_text_ = host_.FindControl("doneText");
  done_detail_ = host_.FindControl("doneDetail");
  done_path_ = host_.FindControl("donePath");
  return 0;
}

LRESULT CUnInstallFrameWnd::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  LRESULT result = 0;
  switch (message) {
    case WM_CREATE:
      return OnCreate();
    case WM_DESTROY:
      // Posts quit and still lets the base class finish the destroy.
      PostQuitMessage(0);
      return CWindowWnd::HandleMessage(message, wparam, lparam);
    case WM_SYSCOMMAND:
      // A system close ends the message loop and returns 0, so the default close handling never
      // runs.
      if (wparam == SC_CLOSE) {
        PostQuitMessage(0);
        return 0;
      }
      return CWindowWnd::HandleMessage(message, wparam, lparam);
    case WM_UNINSTALL_PROGRESS:
      // wParam carries the percent; only lParam 0 is accepted, and the test shows a message with
      // lParam 1 changes nothing.
      if (lparam == 0) OnProgress(static_cast<int>(wparam));
      return 1;
    default:
      break;
  }
  // Messages not handled above go to the frame helper first, then the skin host, then the base
  // window.
  if (SkinUI::HandleFrameMessage(host_, hwnd_, message, wparam, lparam, result)) return result;
  if (host_.MessageHandler(message, wparam, lparam, result)) return result;
  return CWindowWnd::HandleMessage(message, wparam, lparam);
}

void CUnInstallFrameWnd::Notify(SkinUI::NotifyMsgUI& msg) {
  // Sets the bar to 0 in a 0 to 100 range and caps the reason text before the user can type.
  if (msg.type == "windowinit") {
    if (progress_ != nullptr) {
      progress_->SetMinValue(0);
      progress_->SetMaxValue(100);
      progress_->SetValue(0);
    }
    if (reason_ != nullptr) reason_->SetLimitText(kReasonLimit);
    return;
  }
  if (msg.type != "click") return;
  SkinUI::CControlUI* sender = msg.sender;
  if (sender == nullptr) return;
  // Both answer buttons lead to step 2, whatever their labels say at the time.
  if (sender == next1_ || sender == next_) {
    ShowStep(step1_, step2_);
  } else if (sender == uninstall_) {
    StartRemoval();
  } else if (sender == close1_ || sender == close2_ || sender == finish_) {
    // The survey's answers are left where they are: nothing is read,
    // stored or sent.
    PostQuitMessage(0);
  } else if (ask_ != nullptr && sender == ask_) {
    // The click arrives before the box changes: ticked now means unticked
    // after it.
    RelabelQuestion(ask_->IsSelected());
  }
}

// When the box was ticked it ends up unticked, and the second label set is shown. Otherwise the
// labels the skin opens with come back, as the tests check.
void CUnInstallFrameWnd::RelabelQuestion(bool ticked_before_click) {
  if (ticked_before_click) {
    SetText(next1_, "跳过");
    SetText(next_, "下一步");
    SetText(close1_, "取消");
  } else {
    SetText(next1_, "曾经爱过");
    SetText(next_, "累觉不爱");
    SetText(close1_, "继续爱");
  }
}

void CUnInstallFrameWnd::ShowStep(SkinUI::CControlUI* from, SkinUI::CControlUI* to) {
  if (from != nullptr) from->SetVisible(false);
  if (to != nullptr) to->SetVisible(true);
}

void CUnInstallFrameWnd::StartRemoval() {
  // The order matters: step 3 is shown, the client is closed, the task is prepared, and only then
  // is the worker started.
  ShowStep(step2_, step3_);
  // Paint the removing step before the wait for a running client.
  UpdateWindow(hwnd_);
  uninstall::CloseRunningClient();
  task_.Prepare();
  // A worker is started only when none exists, so a repeated click does not start a second one.
  if (task_.thread() == nullptr) task_.Start(hwnd_);
}

void CUnInstallFrameWnd::OnProgress(int percent) {
  if (progress_ != nullptr) progress_->SetValue(percent);
  // Any value from 100 up ends step 3 and shows the outcome; lower values only move the bar.
  if (percent >= 100) {
    ShowStep(step3_, step4_);
    ShowOutcome();
  }
}

// The worker has ended (its last message is 100), so its outcome is final.
// A clean removal reads as it always has; otherwise the step says what
// stayed, why, and where.
void CUnInstallFrameWnd::ShowOutcome() {
  // The defaults cover a removed folder and an absent one: the standard title with an empty detail
  // and an empty path.
  const char* title = "《Korvaria》已经卸载完成";
  const char* detail = "";
  std::string folder;
  switch (task_.folder_outcome()) {
    case FolderOutcome::kRemoved:
    case FolderOutcome::kNothingThere:
      break;
    case FolderOutcome::kIncomplete:
      title = "卸载完成，但有文件未能删除";
      detail = "文件仍在使用，请稍后手动删除：";
      folder = task_.install_folder();
      break;
    case FolderOutcome::kRefused:
      title = "卸载完成，安装文件夹未删除";
      detail = "为保护您的文件，未删除此文件夹：";
      folder = task_.install_folder();
      break;
  }
  SetText(done_text_, title);
  SetText(done_detail_, detail);
  SetText(done_path_, folder.c_str());
}

}  // namespace korvac
