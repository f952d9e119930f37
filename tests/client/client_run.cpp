/*
 * Runs the client from a private copy in its own folder and drives it from outside, as a user
 * would. The ClientRun constructor ends clients left in that folder, makes the folder afresh and
 * copies the client into it; Start refuses to run an incomplete copy and then keeps the process
 * handle that Running, WaitForExit and CloseAndWait wait on. Window lookups go through
 * BrowserWindowsOf with the stored process id, so after Adopt they follow the adopted process.
 * DefaultBrowserRecorder points the machine-wide open command of each scheme at the recorder,
 * keeping the old commands to put back when it goes.
 */
#include "client_run.h"

#include <shellapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <thread>

#include "common/text.h"
#include "tests/support/processes.h"

namespace korvac_test {
namespace {

using Clock = std::chrono::steady_clock;

// Copies Korvac.exe and the runtime's DLLs; says what could not be copied.
std::string CopyClient(const std::wstring& to) {
  const std::wstring bin = BinFolder();
  std::string failed;
  // Failures are collected, not returned at once, so Start can report every missing file together,
  // each as its name and GetLastError code, such as "Korvac.exe (error 5) ".
  const auto copy = [&](const std::wstring& name) {
    if (!CopyFileW((bin + name).c_str(), (to + name).c_str(), FALSE)) {
      failed += korvac::WideToUtf8(name) + " (error " + std::to_string(GetLastError()) + ") ";
    }
  };
  copy(L"Korvac.exe");
  WIN32_FIND_DATAW found{};
  korvac::UniqueFindHandle find(FindFirstFileW((bin + L"*.dll").c_str(), &found));
  // Without any DLL the copy counts as failed too, so Start refuses to run it.
  if (!find) return failed + "no DLLs next to the tests";
  do {
    copy(found.cFileName);
  } while (FindNextFileW(find.get(), &found));
  return failed;
}

// A client an earlier, interrupted run left behind in the folder holds its
// files; it is ended so that the folder can be made afresh.
void EndLeftOverClients(const std::wstring& folder) {
  for (const DWORD id : ClientProcessesIn(folder)) {
    // A process that cannot be opened is skipped; each kill waits up to ten seconds so the files
    // are released before RemoveTree runs.
    korvac::UniqueHandle process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id));
    if (!process) continue;
    TerminateProcess(process.get(), 1);
    WaitForSingleObject(process.get(), 10000);
  }
}

}  // namespace

std::vector<DWORD> ClientProcessesIn(const std::wstring& folder) {
  std::vector<DWORD> found;
  korvac::UniqueFileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return found;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof(entry);
  const std::wstring wanted = folder + L"Korvac.exe";
  for (BOOL ok = Process32FirstW(snapshot.get(), &entry); ok;
       ok = Process32NextW(snapshot.get(), &entry)) {
    // The cheap name check comes first; only matching entries have their full image path looked
    // up.
    if (_wcsicmp(entry.szExeFile, L"Korvac.exe") != 0) continue;
    // The whole path must match, ignoring case, so a client running from another test's folder is
    // not counted.
    if (_wcsicmp(korvac::test::ProcessImage(entry.th32ProcessID).c_str(), wanted.c_str()) == 0) {
      found.push_back(entry.th32ProcessID);
    }
  }
  return found;
}

std::vector<HWND> BrowserWindowsOf(DWORD process_id) {
  return VisibleWindowsOf(process_id, L"CefBrowserWindow");
}

void ClickAt(HWND window, int x, int y) {
  const LPARAM point = MAKELPARAM(x, y);
  // Posted messages only queue, so this returns before the window has acted on the click.
  PostMessageW(window, WM_MOUSEMOVE, 0, point);
  PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, point);
  PostMessageW(window, WM_LBUTTONUP, 0, point);
}

ClientRun::ClientRun(const std::wstring& name) {
  // The trailing backslash lets exe() and file names be appended directly.
  folder_ = BinFolder() + L"client-e2e\\" + name + L"\\";
  EndLeftOverClients(folder_);
  RemoveTree(folder_);
  // Return values are ignored, so a parent folder that already exists is fine.
  CreateDirectoryW((BinFolder() + L"client-e2e").c_str(), nullptr);
  CreateDirectoryW(folder_.c_str(), nullptr);
  // A constructor cannot fail a test, so the outcome is kept for Start to check.
  copy_failures_ = CopyClient(folder_);
}

ClientRun::~ClientRun() {
  // The exit code is dropped here; a test that cares calls CloseAndWait itself.
  if (Running()) CloseAndWait(std::chrono::seconds(30));
}

bool ClientRun::Start(const std::wstring& arguments, const std::wstring& current_folder,
                      std::optional<POINT> position, DWORD creation_flags) {
  if (!copy_failures_.empty()) {
    fprintf(stderr, "the client's copy in %s is incomplete: %s\n",
            korvac::WideToUtf8(folder_).c_str(), copy_failures_.c_str());
    return false;
  }
  // Quoting keeps a folder path with spaces a single argument.
  std::wstring command_line = L"\"" + exe() + L"\"";
  if (!arguments.empty()) command_line += L" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  if (position) {
    startup.dwFlags |= STARTF_USEPOSITION;
    startup.dwX = static_cast<DWORD>(position->x);
    startup.dwY = static_cast<DWORD>(position->y);
  }
  PROCESS_INFORMATION started{};
  // Wine under load now and then fails a process's creation with an internal
  // error that a second attempt does not meet; any other failure is final.
  for (int attempt = 1;; ++attempt) {
    if (CreateProcessW(exe().c_str(), command_line.data(), nullptr, nullptr, FALSE,
                       creation_flags, nullptr,
                       current_folder.empty() ? nullptr : current_folder.c_str(), &startup,
                       &started))
      break;
    const DWORD error = GetLastError();
    fprintf(stderr, "CreateProcess of %s failed: error %lu\n", korvac::WideToUtf8(exe()).c_str(),
            error);
    // Only ERROR_INTERNAL_ERROR is retried, at most three attempts 500 ms apart: two internal
    // errors and then a success start the client, while a third internal error gives false.
    if (error != ERROR_INTERNAL_ERROR || attempt == 3) return false;
    Sleep(500);
  }
  // The thread handle is wrapped only so that it gets closed; the process handle is kept.
  korvac::UniqueHandle thread(started.hThread);
  process_.reset(started.hProcess);
  process_id_ = started.dwProcessId;
  return true;
}

void ClientRun::Adopt(DWORD process_id) {
  // SYNCHRONIZE serves the waits and PROCESS_TERMINATE serves CloseAndWait; if the open fails,
  // process_ is empty, yet process_id_ is still set, so Windows keeps finding the process's
  // windows.
  process_.reset(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE,
                             FALSE, process_id));
  process_id_ = process_id;
}

bool ClientRun::Running() const {
  // A zero timeout only polls; any result other than WAIT_TIMEOUT, failure included, counts as not
  // running.
  return process_ && WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT;
}

std::optional<DWORD> ClientRun::WaitForExit(std::chrono::milliseconds timeout) {
  if (!process_) return std::nullopt;
  // A timeout or a failed wait both give nullopt; only a signalled handle yields an exit code.
  if (WaitForSingleObject(process_.get(), static_cast<DWORD>(timeout.count())) != WAIT_OBJECT_0) {
    return std::nullopt;
  }
  DWORD code = 0;
  GetExitCodeProcess(process_.get(), &code);
  return code;
}

std::vector<HWND> ClientRun::WaitForWindows(size_t count, std::chrono::milliseconds timeout) const {
  const auto deadline = Clock::now() + timeout;
  std::vector<HWND> windows;
  for (;;) {
    windows = Windows();
    // An ended process stops the wait early, so the list may hold fewer than count windows.
    if (windows.size() >= count || Clock::now() >= deadline || !Running()) return windows;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

HWND ClientRun::WaitForNewWindow(const std::vector<HWND>& before,
                                 std::chrono::milliseconds timeout) const {
  // With two windows before, this waits for three; a window in the result that was not there
  // before is returned, and nullptr if every window found was already known.
  for (HWND window : WaitForWindows(before.size() + 1, timeout)) {
    if (std::find(before.begin(), before.end(), window) == before.end()) return window;
  }
  return nullptr;
}

void ClientRun::CloseWindow(HWND window) const {
  // The count is taken before posting; if the window never closes, the loop simply runs out its
  // ten seconds and reports nothing.
  const size_t count = Windows().size();
  PostMessageW(window, WM_CLOSE, 0, 0);
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (Windows().size() >= count && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

std::optional<DWORD> ClientRun::CloseAndWait(std::chrono::milliseconds timeout) {
  if (!process_) return std::nullopt;
  const auto deadline = Clock::now() + timeout;
  while (Running() && Clock::now() < deadline) {
    // WM_CLOSE is posted again every half second, so windows that show later are asked as well.
    for (HWND window : Windows()) PostMessageW(window, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(process_.get(), 500) == WAIT_OBJECT_0) break;
  }
  if (Running()) {
    // A forced end returns nullopt rather than 99, so a check against optional(0) fails.
    TerminateProcess(process_.get(), 99);
    WaitForSingleObject(process_.get(), 5000);
    return std::nullopt;
  }
  DWORD code = 0;
  GetExitCodeProcess(process_.get(), &code);
  return code;
}

DefaultBrowserRecorder::DefaultBrowserRecorder(const std::wstring& log_file,
                                               const std::vector<std::wstring>& schemes)
    : log_file_(log_file) {
  // Deleting the old log means Recorded sees only starts made while this object lives.
  DeleteFileW(log_file_.c_str());
  // Set in the test's own environment, it is inherited by processes started afterwards.
  SetEnvironmentVariableW(L"KORVAC_RECORDER_LOG", log_file_.c_str());
  const std::wstring command = L"\"" + BinFolder() + L"korvac_test_recorder.exe\" \"%1\"";
  for (const std::wstring& scheme : schemes) {
    const std::wstring scheme_key = L"Software\\Classes\\" + scheme;
    korvac::UniqueRegKey existing;
    // The open is only an existence test; a missing scheme key is created as a URL protocol and
    // listed in created_.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, scheme_key.c_str(), 0, KEY_READ, existing.put()) !=
        ERROR_SUCCESS) {
      korvac::UniqueRegKey created;
      if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, scheme_key.c_str(), 0, nullptr, 0, KEY_WRITE,
                          nullptr, created.put(), nullptr) != ERROR_SUCCESS) {
        continue;
      }
      const std::wstring description = L"URL:" + scheme;
      RegSetValueExW(created.get(), nullptr, 0, REG_SZ,
                     reinterpret_cast<const BYTE*>(description.c_str()),
                     static_cast<DWORD>((description.size() + 1) * sizeof(wchar_t)));
      RegSetValueExW(created.get(), L"URL Protocol", 0, REG_SZ,
                     reinterpret_cast<const BYTE*>(L""), sizeof(wchar_t));
      created_.push_back(scheme_key);
    }
    const std::wstring key = scheme_key + L"\\shell\\open\\command";
    korvac::UniqueRegKey handle;
    // A key that cannot be created is skipped, so that scheme is neither redirected nor restored.
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE,
                        nullptr, handle.put(), nullptr) != ERROR_SUCCESS) {
      continue;
    }
    wchar_t old[2048] = {};
    // One wchar_t is held back so the zeroed buffer stays terminated even if the stored value
    // lacks its terminator.
    DWORD size = sizeof(old) - sizeof(wchar_t);
    DWORD type = 0;
    std::optional<std::wstring> previous;
    if (RegQueryValueExW(handle.get(), nullptr, nullptr, &type, reinterpret_cast<BYTE*>(old),
                         &size) == ERROR_SUCCESS) {
      previous = old;
    }
    // The old command is saved before it is overwritten; nullopt marks that there was none.
    saved_.emplace_back(key, previous);
    RegSetValueExW(handle.get(), nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                   static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
  }
}

DefaultBrowserRecorder::~DefaultBrowserRecorder() {
  // Commands are put back first; a scheme that had none has its default value deleted.
  for (const auto& [key, previous] : saved_) {
    korvac::UniqueRegKey handle;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_WRITE, handle.put()) !=
        ERROR_SUCCESS) {
      continue;
    }
    if (previous) {
      RegSetValueExW(handle.get(), nullptr, 0, REG_SZ,
                     reinterpret_cast<const BYTE*>(previous->c_str()),
                     static_cast<DWORD>((previous->size() + 1) * sizeof(wchar_t)));
    } else {
      RegDeleteValueW(handle.get(), nullptr);
    }
  }
  // Keys made by the constructor are then removed whole.
  for (const std::wstring& key : created_) RegDeleteTreeW(HKEY_LOCAL_MACHINE, key.c_str());
  SetEnvironmentVariableW(L"KORVAC_RECORDER_LOG", nullptr);
}

std::vector<std::string> DefaultBrowserRecorder::Recorded() const {
  std::vector<std::string> lines;
  std::istringstream in(ReadFileText(log_file_));
  for (std::string line; std::getline(in, line);) {
    // A trailing carriage return is cut so lines written with CRLF compare equal; empty lines are
    // dropped.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> DefaultBrowserRecorder::WaitForRecords(
    size_t count, std::chrono::milliseconds timeout) const {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    std::vector<std::string> lines = Recorded();
    // At the deadline the lines found so far are returned, possibly fewer than count.
    if (lines.size() >= count || Clock::now() >= deadline) return lines;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

}  // namespace korvac_test
