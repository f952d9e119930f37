#pragma once

#include <windows.h>

#include <string>

namespace korvac {

// The uninstaller has to delete the folder it is started from, so it first
// copies itself to the temporary folder and starts the copy there, with
// "INSTALLPATH" set to its own folder. True when this process must end now
// (also when the copy could not be made or started).
bool RelocateToTemp(HINSTANCE instance);

// "INSTALLPATH" of this process; empty when unset or 260 characters or
// longer.
std::string ReadInstallFolder();

}  // namespace korvac
