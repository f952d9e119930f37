#pragma once

#include <windows.h>

namespace korvac {
namespace uninstall {

// How long the uninstaller waits for a running client to end before it goes
// on deleting.
constexpr DWORD kClientExitWaitMs = 5000;

// When the client's mutex "KorvacCef" exists: asks every browser window of
// a running Korvac.exe (and any "CefBrowserWindow" titled "Korvac") to
// close, then waits up to `wait_ms` until those clients have ended, so their
// files are no longer open. With no window to close it pauses one second.
void CloseRunningClient(DWORD wait_ms = kClientExitWaitMs);

}  // namespace uninstall
}  // namespace korvac
