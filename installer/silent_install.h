#pragma once

#include "installer/install_settings.h"

namespace korvac {

// Waits for the calling process, installs into the silent install folder
// without any window, then makes the desktop shortcut and starts the client
// whatever the outcome. Returns 1.
int RunSilentInstall(const InstallSettings& settings);

}  // namespace korvac
