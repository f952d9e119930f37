// Downloads in the real client: the system's save dialog, driven as a user
// drives it, decides where the file goes; a window that was opened only for a
// download closes once the file is saved, every other window stays.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "client_run.h"
#include "e2e_support.h"
#include "tests/support/loopback_server.h"

namespace korvac_test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Control ids of the common dialogs' templates (dlgs.h).
constexpr int kFileNameCombo = 0x47c;  // cmb13
constexpr int kFileNameEdit = 0x480;   // edt1

// Every byte value, and more than one network read's worth.
std::string FileBytes(size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) {
    seed = seed * 1103515245u + 12345u;
    bytes[i] = static_cast<char>(i < 256 ? i : (seed >> 16) & 0xff);
  }
  return bytes;
}

// The visible dialog windows ("#32770") of a process.
std::vector<HWND> DialogsOf(DWORD process_id) { return VisibleWindowsOf(process_id, L"#32770"); }

HWND WaitForDialog(DWORD process_id, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    const std::vector<HWND> dialogs = DialogsOf(process_id);
    if (!dialogs.empty()) return dialogs.front();
    if (Clock::now() >= deadline) return nullptr;
    std::this_thread::sleep_for(100ms);
  }
}

// The edit box the user types the file name into.
HWND FileNameBox(HWND dialog) {
  if (HWND combo = GetDlgItem(dialog, kFileNameCombo)) {
    if (HWND edit = FindWindowExW(combo, nullptr, L"Edit", nullptr)) return edit;
    if (HWND inner = FindWindowExW(combo, nullptr, L"ComboBox", nullptr)) {
      if (HWND edit = FindWindowExW(inner, nullptr, L"Edit", nullptr)) return edit;
    }
  }
  return GetDlgItem(dialog, kFileNameEdit);
}

// The text of a control of another process (GetWindowText reads only
// captions across processes).
std::wstring TextOf(HWND control) {
  wchar_t text[MAX_PATH] = {};
  DWORD_PTR ignored = 0;
  SendMessageTimeoutW(control, WM_GETTEXT, MAX_PATH, reinterpret_cast<LPARAM>(text), SMTO_BLOCK,
                      5000, &ignored);
  return text;
}

// Types the path into the dialog's file name box and presses its Save
// button. False when the dialog has no such box.
bool SaveAs(HWND dialog, const std::wstring& path) {
  HWND box = FileNameBox(dialog);
  if (!box) return false;
  SendMessageW(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
  HWND save = GetDlgItem(dialog, IDOK);
  if (!save) return false;
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(save));
  return true;
}

// Waits until the file holds exactly the expected bytes; returns what it
// last held.
std::string WaitForFile(const std::wstring& path, const std::string& expected,
                        std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  std::string seen;
  for (;;) {
    seen = ReadFileText(path);
    if (seen == expected || Clock::now() >= deadline) return seen;
    std::this_thread::sleep_for(100ms);
  }
}

// The files the engine left in the client's staging folder for downloads,
// each followed by a space.
std::wstring StagedFiles(const ClientRun& run) {
  WIN32_FIND_DATAW found{};
  korvac::UniqueFindHandle find(FindFirstFileW(
      (run.folder() + L"browserCache\\Downloads.partial\\*").c_str(), &found));
  std::wstring staged;
  if (!find) return staged;
  do {
    if (wcscmp(found.cFileName, L".") != 0 && wcscmp(found.cFileName, L"..") != 0)
      staged += std::wstring(found.cFileName) + L" ";
  } while (FindNextFileW(find.get(), &found));
  return staged;
}

// Waits until the files in the client's staging folder for downloads hold
// at least `bytes` together.
bool WaitForStagedBytes(const ClientRun& run, uint64_t bytes, std::chrono::milliseconds timeout) {
  const std::wstring folder = run.folder() + L"browserCache\\Downloads.partial\\";
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    uint64_t staged = 0;
    WIN32_FIND_DATAW found{};
    korvac::UniqueFindHandle find(FindFirstFileW((folder + L"*").c_str(), &found));
    for (bool more = static_cast<bool>(find); more; more = FindNextFileW(find.get(), &found)) {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        staged += (uint64_t{found.nFileSizeHigh} << 32) | found.nFileSizeLow;
    }
    if (staged >= bytes) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(100ms);
  }
}

bool Contains(const std::vector<HWND>& windows, HWND window) {
  return std::find(windows.begin(), windows.end(), window) != windows.end();
}

// Waits until the window is no longer among the process's browser windows.
bool WaitForWindowGone(const ClientRun& run, HWND window, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    if (!Contains(run.Windows(), window)) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(100ms);
  }
}

class ClientDownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.SetPage("/", PageFile("bridge.html"));
    server_.SetPage("/frame.html", PageFile("frame.html"));
    server_.SetPage("/agent.js", PageFile("agent.js"), "text/javascript");
    server_.SetPage("/files/report.bin", report_, "application/octet-stream");
    server_.SetPage("/files/popup.bin", popup_file_, "application/octet-stream");
    server_.SetPage("/files/page.bin", page_file_, "application/octet-stream");
    server_.SetPage("/files/slow.bin", slow_file_, "application/octet-stream");
    server_.SetPaused("/files/slow.bin");
    // A popup with a page of its own that offers a download.
    server_.SetPage("/download-page.html",
                    "<!doctype html><html><head><title>download page</title>"
                    "<script src=\"/agent.js\"></script></head><body>"
                    "<a id=\"link\" href=\"/files/page.bin\">page.bin</a>"
                    "<script>report('download-page|' + location.href);"
                    "document.getElementById('link').click();</script></body></html>");
  }

  std::string Eval(const std::string& script) {
    return server_.Eval(script, 30s).value_or("timeout");
  }

  // Starts the client and returns its main window, or nullptr.
  HWND StartClient(ClientRun& run) {
    if (!run.Start(L"ignore-update " + HostRule(server_.port()))) return nullptr;
    if (!server_.WaitForReportStartingWith("main|", 60s)) return nullptr;
    const std::vector<HWND> windows = run.WaitForWindows(1, 10s);
    return windows.size() == 1 ? windows[0] : nullptr;
  }

  // Opens a popup by a click in the opener, as the user does; returns the
  // new browser window, or nullptr.
  HWND OpenPopup(ClientRun& run, HWND opener, const std::string& url) {
    const std::vector<HWND> before = run.Windows();
    EXPECT_EQ(Eval("armPopup('" + url + "')"), "ok:armed");
    ClickAt(opener, 40, 40);
    for (HWND window : run.WaitForWindows(before.size() + 1, 30s)) {
      if (!Contains(before, window)) return window;
    }
    return nullptr;
  }

  const std::string report_ = FileBytes(300 * 1024 + 17, 1);
  const std::string popup_file_ = FileBytes(70 * 1024 + 3, 2);
  const std::string page_file_ = FileBytes(5 * 1024, 3);
  const std::string slow_file_ = FileBytes(2 * 1024 * 1024 + 1, 4);
  LoopbackServer server_;
};

TEST_F(ClientDownloadTest, LinkInTheMainWindowSavesWhereTheUserChose) {
  ClientRun run(L"download-main");
  HWND main_window = StartClient(run);
  ASSERT_NE(main_window, nullptr);
  const std::wstring target = run.folder() + L"saved\\月报 copy.bin";
  CreateDirectoryW((run.folder() + L"saved").c_str(), nullptr);

  // A plain link to a file the engine does not show: the page navigates, the
  // response turns into a download.
  EXPECT_EQ(Eval("var a = document.createElement('a'); a.href = '/files/report.bin';"
                 "document.body.appendChild(a); a.click(); 'clicked'"),
            "ok:clicked");
  HWND dialog = WaitForDialog(run.process_id(), 30s);
  ASSERT_NE(dialog, nullptr) << "no save dialog";
  EXPECT_EQ(GetWindow(dialog, GW_OWNER), main_window);
  // The dialog offers the name the server suggested.
  EXPECT_EQ(TextOf(FileNameBox(dialog)), L"report.bin");
  ASSERT_TRUE(SaveAs(dialog, target));

  EXPECT_TRUE(WaitForFile(target, report_, 30s) == report_) << "the saved file differs";
  // Moved, not copied: nothing stays behind in staging. And the page is the
  // one it was.
  EXPECT_EQ(StagedFiles(run), L"");
  EXPECT_EQ(Eval("location.pathname + '|' + document.title"), "ok:/|bridge main");
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(run.Windows(), std::vector<HWND>{main_window});
  EXPECT_TRUE(DialogsOf(run.process_id()).empty());
  EXPECT_EQ(run.CloseAndWait(30s), std::optional<DWORD>(0));
}

TEST_F(ClientDownloadTest, PopupOpenedOnlyForADownloadClosesOnceTheFileIsSaved) {
  ClientRun run(L"download-popup");
  HWND main_window = StartClient(run);
  ASSERT_NE(main_window, nullptr);

  // A popup whose address is the file: it never gets a document of its own.
  HWND popup = OpenPopup(run, main_window, "/files/popup.bin");
  ASSERT_NE(popup, nullptr) << "no popup window";
  HWND dialog = WaitForDialog(run.process_id(), 30s);
  ASSERT_NE(dialog, nullptr) << "no save dialog";
  EXPECT_EQ(GetWindow(dialog, GW_OWNER), popup);
  // While the user chooses, the popup stays.
  std::this_thread::sleep_for(1s);
  EXPECT_TRUE(Contains(run.Windows(), popup));
  const std::wstring target = run.folder() + L"popup copy.bin";
  ASSERT_TRUE(SaveAs(dialog, target));

  EXPECT_TRUE(WaitForFile(target, popup_file_, 30s) == popup_file_)
      << "the saved file differs";
  EXPECT_TRUE(WaitForWindowGone(run, popup, 30s)) << "the empty popup stayed open";
  std::this_thread::sleep_for(1s);
  EXPECT_TRUE(run.Running());
  EXPECT_EQ(run.Windows(), std::vector<HWND>{main_window});
  EXPECT_EQ(Eval("location.pathname"), "ok:/");

  // A popup that shows a page and offers a download from it stays open.
  HWND page_popup = OpenPopup(run, main_window, "/download-page.html");
  ASSERT_NE(page_popup, nullptr) << "no popup window";
  ASSERT_TRUE(server_.WaitForReportStartingWith("download-page|", 30s));
  dialog = WaitForDialog(run.process_id(), 30s);
  ASSERT_NE(dialog, nullptr) << "no save dialog";
  EXPECT_EQ(GetWindow(dialog, GW_OWNER), page_popup);
  const std::wstring page_target = run.folder() + L"page.bin";
  ASSERT_TRUE(SaveAs(dialog, page_target));
  EXPECT_TRUE(WaitForFile(page_target, page_file_, 30s) == page_file_)
      << "the saved file differs";
  std::this_thread::sleep_for(2s);
  EXPECT_TRUE(Contains(run.Windows(), page_popup)) << "a popup with a page was closed";
  EXPECT_EQ(run.Windows().size(), 2u);
  EXPECT_EQ(run.CloseAndWait(30s), std::optional<DWORD>(0));
}

TEST_F(ClientDownloadTest, PopupStaysWhileItsDownloadIsStillUnderWay) {
  ClientRun run(L"download-slow");
  HWND main_window = StartClient(run);
  ASSERT_NE(main_window, nullptr);
  HWND popup = OpenPopup(run, main_window, "/files/slow.bin");
  ASSERT_NE(popup, nullptr) << "no popup window";
  HWND dialog = WaitForDialog(run.process_id(), 30s);
  ASSERT_NE(dialog, nullptr) << "no save dialog";
  // Confirmed while the server holds back the second half of the file.
  const std::wstring target = run.folder() + L"slow.bin";
  ASSERT_TRUE(SaveAs(dialog, target));
  // The first half arrives: the download is under way and has been
  // updated. Those updates close nothing, and the chosen path holds no
  // partial file.
  ASSERT_TRUE(WaitForStagedBytes(run, slow_file_.size() / 2, 30s)) << "the first half never came";
  EXPECT_TRUE(Contains(run.Windows(), popup)) << "closed before its download completed";
  EXPECT_FALSE(FileExists(target));

  server_.Resume("/files/slow.bin");
  EXPECT_TRUE(WaitForFile(target, slow_file_, 60s) == slow_file_) << "the saved file differs";
  EXPECT_TRUE(WaitForWindowGone(run, popup, 30s)) << "the empty popup stayed open";
  EXPECT_EQ(run.Windows(), std::vector<HWND>{main_window});
  EXPECT_EQ(run.CloseAndWait(30s), std::optional<DWORD>(0));
}

TEST_F(ClientDownloadTest, CancelledSaveDialogSavesNothingAndKeepsTheWindows) {
  ClientRun run(L"download-cancel");
  HWND main_window = StartClient(run);
  ASSERT_NE(main_window, nullptr);
  HWND popup = OpenPopup(run, main_window, "/files/popup.bin");
  ASSERT_NE(popup, nullptr) << "no popup window";
  HWND dialog = WaitForDialog(run.process_id(), 30s);
  ASSERT_NE(dialog, nullptr) << "no save dialog";
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
  std::this_thread::sleep_for(3s);
  // Not completed: the popup is not closed for it, and nothing lies in the
  // engine's staging folder any more.
  EXPECT_TRUE(DialogsOf(run.process_id()).empty());
  EXPECT_TRUE(Contains(run.Windows(), popup));
  EXPECT_TRUE(Contains(run.Windows(), main_window));
  EXPECT_EQ(StagedFiles(run), L"");
  EXPECT_EQ(run.CloseAndWait(30s), std::optional<DWORD>(0));
}

}  // namespace
}  // namespace korvac_test
