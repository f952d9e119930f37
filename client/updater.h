#pragma once

#include <string>

namespace korvac {

// Starts the updater with no arguments, shown, in the client's environment
// and folder. The client does not wait for it; true when it started.
bool StartUpdater(const std::wstring& updater_path);

// The updater sits beside the client as a file (a folder of that name does
// not count).
bool UpdaterPresent(const std::wstring& updater_path);

}  // namespace korvac
