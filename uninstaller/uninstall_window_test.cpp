// The wizard in this process, with the real skin and pictures: clicks and
// keys are posted to the window as the system would deliver them, and the
// steps, texts and the removal are read back.
#include "uninstaller/uninstall_window.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "common/gdi_handles.h"
#include "common/scoped_com.h"
#include "common/unique_handle.h"
#include "skin/control.h"
#include "skin/option.h"
#include "skin/progress.h"
#include "tests/skin/frame_window_test.h"
#include "tests/support/files.h"

namespace korvac {
namespace {

using test::PathExists;
using test::TestFolder;

// ASSERT_TRUE returns only from this helper, but the failure is still recorded against the test.
void WriteFile(const std::string& path, const std::string& text) {
  ASSERT_TRUE(test::WriteWholeFile(path, text)) << path;
}

// Runs the wizard through the shared frame-window fixture and reads its controls by name.
class UninstallWindowTest : public skintest::FrameWindowTest<CUnInstallFrameWnd> {
 protected:
  // Each test gets an install folder holding an executable and a locales subfolder with a
  // 4096-byte file, so removal has nested content to delete.
  void SetUp() override {
    install_ = root_.path() + "Korvac\\";
    CreateDirectoryA(install_.c_str(), nullptr);
    WriteFile(install_ + "Korvac.exe", "client");
    CreateDirectoryA((install_ + "locales").c_str(), nullptr);
    WriteFile(install_ + "locales\\zh-CN.pak", std::string(4096, 'z'));
  }

  // Opens the wizard as the program does, on `folder`.
  void Open(const std::string& folder) {
    // Make creates the window; HasFatalFailure stops the helper if that failed. The folder is set
    // before any click can start the task, and Pump lets windowinit run.
    Make("Korvaria卸载程序", 800, 572);
    if (HasFatalFailure()) return;
    frame_->task().set_install_folder(folder);
    ShowWindow(window_.get(), SW_SHOW);
    Pump(300);
  }

  // Assumes the named control exists and exposes "Option"; a missing one would crash the test
  // rather than fail it.
  bool Ticked(const char* name) {
    return static_cast<SkinUI::COptionUI*>(Control(name)->GetInterface("Option"))->IsSelected();
  }

  // The step whose panel shows; 0 when none or several do.
  int Step() { return ShownPanel("uninstStep_", 4); }

  // Polls in 100 ms rounds; with 60000 ms that is at most 600 rounds before giving up.
  bool WaitForStep(int step, DWORD ms) {
    for (DWORD waited = 0; waited < ms && Step() != step; waited += 100) Pump(100);
    return Step() == step;
  }

  TestFolder root_{"D:\\"};
  std::string install_;
};

// Checks the first step, the ticked ask box and the skin's initial answer labels before any click.
TEST_F(UninstallWindowTest, OpensOnTheQuestionWithTheSkinsAnswers) {
  Open(install_);
  EXPECT_EQ(Step(), 1);
  EXPECT_TRUE(Ticked("ask"));
  EXPECT_EQ(Text("next1"), "曾经爱过");
  EXPECT_EQ(Text("next"), "累觉不爱");
  EXPECT_EQ(Text("close1Btn"), "继续爱");
  RECT client{};
  GetClientRect(window_.get(), &client);
  EXPECT_EQ(client.right, 541);  // the skin's size, no system frame
  EXPECT_EQ(client.bottom, 402);
  EXPECT_EQ(SendMessageA(window_.get(), WM_NCHITTEST, 0, 0), HTCLIENT);  // outside the window
  RECT window{};
  GetWindowRect(window_.get(), &window);
  // The caption area drags the window; a button in it would not.
  EXPECT_EQ(SendMessageA(window_.get(), WM_NCHITTEST, 0, MAKELPARAM(window.left + 150, window.top + 30)),
            HTCAPTION);
  EXPECT_EQ(SendMessageA(window_.get(), WM_NCHITTEST, 0, MAKELPARAM(window.left + 150, window.top + 200)),
            HTCLIENT);
}

// Clicking ask three times leaves it unticked, so "next" carries the second label and still leads
// to step 2.
TEST_F(UninstallWindowTest, AskRelabelsTheAnswersBothWaysAndBothLeadOn) {
  Open(install_);
  Click("ask");
  EXPECT_FALSE(Ticked("ask"));
  EXPECT_EQ(Text("next1"), "跳过");
  EXPECT_EQ(Text("next"), "下一步");
  EXPECT_EQ(Text("close1Btn"), "取消");
  Click("ask");
  EXPECT_TRUE(Ticked("ask"));
  EXPECT_EQ(Text("next1"), "曾经爱过");
  EXPECT_EQ(Text("next"), "累觉不爱");
  EXPECT_EQ(Text("close1Btn"), "继续爱");
  Click("ask");
  Click("next");  // "下一步" now
  EXPECT_EQ(Step(), 2);
}

// Runs both cancel buttons in turn. quit_ is reset each round, and the second path first reaches
// step 2 and ticks survey boxes.
TEST_F(UninstallWindowTest, CancelOnEitherStepRemovesNothing) {
  for (const char* cancel : {"close1Btn", "close2Btn"}) {
    SCOPED_TRACE(cancel);
    quit_ = false;
    Open(install_);
    if (std::string(cancel) == "close2Btn") {
      Click("next1");
      ASSERT_EQ(Step(), 2);
      // col1 stays ticked after col3 is clicked, and col2 stays unticked.
      Click("col1");
      Click("col3");
      EXPECT_TRUE(Ticked("col1"));
      EXPECT_FALSE(Ticked("col2"));
    }
    Click(cancel);
    EXPECT_TRUE(quit_);
    // Cancelling never starts the worker, so the executable is still there once the window is
    // gone.
    EXPECT_EQ(frame_->task().thread(), nullptr);
    window_.reset();
    Pump(50);
    EXPECT_TRUE(PathExists(install_ + "Korvac.exe"));
  }
}

TEST_F(UninstallWindowTest, ReasonTakesSeventyCharactersAtMost) {
  Open(install_);
  Click("next1");
  Click("reasonText");
  // Posts 80 letters while the reason box has focus; only the first 70 should stay.
  for (int i = 0; i < 80; ++i) PostMessageA(window_.get(), WM_CHAR, 'a' + i % 26, 1);
  Pump(300);
  EXPECT_EQ(Text("reasonText").size(), 70u);
}

// Runs a full removal and checks the bar reaches 100, the install folder is gone and the done step
// shows the standard texts.
TEST_F(UninstallWindowTest, RemovalShowsProgressThenTheDoneStep) {
  Open(install_);
  Click("next");
  Click("uninstall");
  EXPECT_NE(frame_->task().thread(), nullptr);
  ASSERT_TRUE(WaitForStep(4, 60000));
  EXPECT_EQ(static_cast<SkinUI::CProgressUI*>(Control("progress")->GetInterface("Progress"))
                ->GetValue(),
            100);
  EXPECT_FALSE(PathExists(install_));
  EXPECT_EQ(Text("doneText"), "《Korvaria》已经卸载完成");
  EXPECT_EQ(Text("doneDetail"), "");
  EXPECT_EQ(Text("donePath"), "");
  // A stray progress message with lParam set changes nothing.
  PostMessageA(window_.get(), WM_UNINSTALL_PROGRESS, 5, 1);
  Pump(100);
  EXPECT_EQ(Step(), 4);
  Click("finishBtn");
  EXPECT_TRUE(quit_);
}

TEST_F(UninstallWindowTest, DoneStepNamesTheFolderThatStayed) {
  const std::string photos = root_.path() + "Photos\\";
  CreateDirectoryA(photos.c_str(), nullptr);
  WriteFile(photos + "cat.jpg", "a photo");
  const std::string held = install_ + "locales\\zh-CN.pak";
  // Without FILE_SHARE_DELETE this open handle keeps the file from being deleted while it lives,
  // which forces the incomplete outcome in the first case.
  UniqueFileHandle file(CreateFileA(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(file);
  // Each case expects its own title, a non-empty detail and the folder echoed as the path.
  const struct {
    std::string folder;
    const char* title;
  } cases[] = {
      {install_, "卸载完成，但有文件未能删除"},
      {photos, "卸载完成，安装文件夹未删除"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    Open(c.folder);
    Click("next1");
    Click("uninstall");
    ASSERT_TRUE(WaitForStep(4, 60000));
    EXPECT_EQ(Text("doneText"), c.title);
    EXPECT_NE(Text("doneDetail"), "");
    EXPECT_EQ(Text("donePath"), c.folder);
    window_.reset();
    Pump(50);
  }
  // Both kept files survive, the held one and the photo in the folder that was not removed.
  EXPECT_TRUE(PathExists(held));
  EXPECT_TRUE(PathExists(photos + "cat.jpg"));
}

// SC_CLOSE ends the wizard; Escape is ignored.
TEST_F(UninstallWindowTest, SystemCloseEndsTheWizard) {
  Open(install_);
  PostMessageA(window_.get(), WM_SYSCOMMAND, SC_CLOSE, 0);
  Pump(100);
  EXPECT_TRUE(quit_);
  // Escape does nothing here, unlike in the installer.
  quit_ = false;
  PostMessageA(window_.get(), WM_KEYDOWN, VK_ESCAPE, 0);
  Pump(100);
  EXPECT_FALSE(quit_);
}

}  // namespace
}  // namespace korvac
