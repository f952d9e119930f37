#pragma once

#include "installer/install_settings.h"

namespace korvac {

class InstallLog;

// Waits for the calling process, installs into the silent install folder
// without any window, then makes the desktop shortcut and starts the client
// whatever the outcome, except after a refusal to write through a link: the
// client there is not the one installed. Every step goes to `log`.
// Returns 1.
int RunSilentInstall(const InstallSettings& settings, InstallLog& log);

}  // namespace korvac
