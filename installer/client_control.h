#pragma once

#include <windows.h>

namespace korvac {

// The main window of a running Korvac.exe, or null.
HWND FindClientWindow();

// Asks a running client to close when its mutex "KorvacCef" exists, then
// gives it a second; it does not check that the client has gone.
void CloseRunningClient();

// Lets OpenProcess reach processes of other users.
void EnableDebugPrivilege();

}  // namespace korvac
