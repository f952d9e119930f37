// The installer's window in this process, with the real skin and pictures:
// clicks are posted to the window as the system delivers them, and the
// steps, texts and the worker's reports are read back. The real program
// under real input is tests/installer/installer_window_e2e_test.cpp.
#include "installer/install_window.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "common/gdi_handles.h"
#include "common/scoped_com.h"
#include "installer/disk_space.h"
#include "installer/install_root.h"
#include "skin/control.h"
#include "skin/progress.h"
#include "tests/skin/frame_window_test.h"
#include "tests/support/files.h"

namespace korvac {
namespace {

using test::PathExists;
using test::TestFolder;

TEST(BannerTest, OneCycleIsNinetyNineStepsThatCrossFadeBothPictures) {
  struct Case {
    int step;  // after the call
    int picture;
    int fade;
  };
  const Case cases[] = {{10, 122, 10},  {240, 122, 240}, {250, 122, 240}, {260, 122, 230},
                        {490, 122, 0},  {500, 137, 0},   {740, 137, 240}, {750, 137, 240},
                        {760, 137, 230}, {980, 137, 10}};
  int step = 0;
  int calls = 0;
  for (const Case& expected : cases) {
    BannerFrame frame{};
    while (step != expected.step) {
      frame = NextBannerFrame(step);
      ++calls;
      ASSERT_FALSE(frame.reload) << step;
      ASSERT_LE(calls, 98);
    }
    EXPECT_EQ(frame.picture, expected.picture) << expected.step;
    EXPECT_EQ(frame.fade, expected.fade) << expected.step;
  }
  const BannerFrame restart = NextBannerFrame(step);
  EXPECT_EQ(step, 0);
  EXPECT_TRUE(restart.reload);
  EXPECT_EQ(restart.picture, 122);
  EXPECT_EQ(restart.fade, 0);
  EXPECT_EQ(calls + 1, 99);
}

class InstallWindowTest : public skintest::FrameWindowTest<CInstallFrameWnd> {
 protected:
  void SetUp() override {
    Make("Korvaria安装程序", 541, 402);
    ShowWindow(window_.get(), SW_SHOW);
    // "windowinit" comes with the first paint.
    for (int waited = 0; waited < 5000 && Text("installDir").empty(); waited += 50) Pump(50);
  }

  // The bottom bar that shows; 0 when none or several do.
  int Step() { return ShownPanel("install_step_", 3); }

  static std::string DefaultFolder() {
    std::string root;
    FindDefaultInstallRoot(root);
    return root + "\\Korvac\\";
  }

  // The space left to the user (not the drive's total free space) and the
  // payload's size, here that of the test's own archive resource.
  // The disk text of the drive as the window should show it. Other programs
  // write to the same disk meanwhile, so the free gigabytes may differ by one
  // from what the window read a moment earlier.
  void ExpectDiskText(const std::string& drive) {
    ULARGE_INTEGER available{};
    ASSERT_TRUE(GetDiskFreeSpaceExA(drive.c_str(), &available, nullptr, nullptr));
    const uint64_t payload = PayloadUnpackedSize(nullptr, kArchiveResourceId).value_or(0);
    EXPECT_GT(payload, 0u);
    const std::string shown = Text("diskInfo");
    const unsigned long long gigabytes = available.QuadPart >> 30;
    char text[128];
    bool matched = false;
    for (unsigned long long g : {gigabytes, gigabytes + 1, gigabytes - 1}) {
      std::snprintf(text, sizeof(text), "所需空间: %0.1fM  可用空间: %lluG", payload / 1048576.0, g);
      matched = matched || shown == text;
    }
    EXPECT_TRUE(matched) << shown << " (" << gigabytes << "G free now)";
  }
};

TEST_F(InstallWindowTest, OpensOnTheChooseStepWithTheDefaultFolderAndItsDisk) {
  EXPECT_EQ(Step(), 1);
  EXPECT_FALSE(Visible("browsedirbg"));
  EXPECT_FALSE(Visible("progressbg"));
  EXPECT_EQ(Text("installDir"), DefaultFolder());
  ExpectDiskText(DefaultFolder().substr(0, 3));
  RECT client{};
  GetClientRect(window_.get(), &client);
  EXPECT_EQ(client.right, 541);
  EXPECT_EQ(client.bottom, 402);
  RECT window{};
  GetWindowRect(window_.get(), &window);
  // The banner's top drags the window; the bottom bar does not.
  EXPECT_EQ(SendMessageA(window_.get(), WM_NCHITTEST, 0, MAKELPARAM(window.left + 150, window.top + 30)),
            HTCAPTION);
  EXPECT_EQ(SendMessageA(window_.get(), WM_NCHITTEST, 0, MAKELPARAM(window.left + 150, window.top + 380)),
            HTCLIENT);
}

TEST_F(InstallWindowTest, FolderPanelTogglesAndResetRestoresTheDefault) {
  Click("browseBtn");
  EXPECT_TRUE(Visible("browsedirbg"));
  EXPECT_FALSE(Visible("browseBtn"));
  EXPECT_TRUE(Visible("browseBtn1"));
  Control("installDir")->SetText("C:\\Elsewhere\\");
  Control("diskInfo")->SetText("");
  Click("resetdir");
  EXPECT_EQ(Text("installDir"), DefaultFolder());
  ExpectDiskText(DefaultFolder().substr(0, 3));
  Click("browseBtn1");
  EXPECT_FALSE(Visible("browsedirbg"));
  EXPECT_TRUE(Visible("browseBtn"));
  EXPECT_FALSE(Visible("browseBtn1"));
}

// Without a drive the files would land beside whatever folder the
// installer happened to start in.
TEST_F(InstallWindowTest, RefusesAnEmptyOrRelativeFolder) {
  for (const char* folder : {"", "   ", "Korvac\\", "Programs\\Korvac", "\\Korvac\\", "D:Korvac"}) {
    SCOPED_TRACE(folder);
    Control("installDir")->SetText(folder);
    Click("installNowBtn");
    EXPECT_EQ(Step(), 1);
    EXPECT_FALSE(Visible("progressbg"));
    EXPECT_TRUE(Visible("browsedirbg"));  // where the folder is put right
    EXPECT_NE(Text("diskInfo").find(*folder == 0 || *folder == ' ' ? "请填写安装目录" : "完整"),
              std::string::npos)
        << Text("diskInfo");
    EXPECT_EQ(frame_->task().thread(), nullptr);
  }
  Click("resetdir");  // a folder put right shows the disk text again
  ExpectDiskText(DefaultFolder().substr(0, 3));
}

TEST_F(InstallWindowTest, ProgressLeadsToTheFinishedStepAndItsShortcut) {
  TestFolder desktop;
  frame_->task().set_install_folder(desktop.path() + "Korvac\\");
  frame_->task().set_desktop_folder(desktop.path().substr(0, desktop.path().size() - 1));
  PostMessageA(window_.get(), WM_INSTALL_PROGRESS, 40, 0);
  Pump(50);
  EXPECT_EQ(static_cast<SkinUI::CProgressUI*>(Control("progress")->GetInterface("Progress"))
                ->GetValue(),
            40);
  EXPECT_FALSE(PathExists(desktop.path() + "Korvaria.lnk"));
  PostMessageA(window_.get(), WM_INSTALL_PROGRESS, 100, 0);
  Pump(50);
  EXPECT_TRUE(Visible("install_step_3"));  // no click started it: bar 1 still shows
  EXPECT_FALSE(Visible("install_step_2"));
  EXPECT_EQ(Text("finishText"), "安装已完成");
  EXPECT_EQ(Text("finishBtn"), "完成");
  EXPECT_TRUE(PathExists(desktop.path() + "Korvaria.lnk"));
  EXPECT_FALSE(frame_->failed());
}

TEST_F(InstallWindowTest, AnErrorReportEndsInTheFailedStepWithoutAShortcut) {
  TestFolder desktop;
  frame_->task().set_install_folder(desktop.path() + "Korvac\\");
  frame_->task().set_desktop_folder(desktop.path().substr(0, desktop.path().size() - 1));
  PostMessageA(window_.get(), WM_INSTALL_PROGRESS, 30, 0);
  PostMessageA(window_.get(), WM_INSTALL_PROGRESS, 0, 1);
  // A worker that goes on to register after a failed extraction reports
  // 100 all the same: the installation stays failed.
  PostMessageA(window_.get(), WM_INSTALL_PROGRESS, 100, 0);
  Pump(100);
  EXPECT_TRUE(frame_->failed());
  EXPECT_EQ(Step(), 3);
  EXPECT_NE(Text("finishText").find("安装未完成"), std::string::npos);
  EXPECT_EQ(Text("finishBtn"), "关闭");
  EXPECT_FALSE(PathExists(desktop.path() + "Korvaria.lnk"));
  Click("finishBtn");
  EXPECT_TRUE(quit_);
}

}  // namespace
}  // namespace korvac
