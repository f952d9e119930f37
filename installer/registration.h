#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace korvac {

// The uninstall key under HKEY_LOCAL_MACHINE, in the process's own registry
// view.
constexpr char kUninstallKeyPath[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Korvaria";
constexpr char kInternetExplorerKeyPath[] = "SOFTWARE\\Microsoft\\Internet Explorer";
constexpr char kBrowserEmulationKeyPath[] =
    "SOFTWARE\\Microsoft\\Internet Explorer\\MAIN\\FeatureControl\\FEATURE_BROWSER_EMULATION";
// The maker's web site.
constexpr char kUrlInfoAbout[] = "https://kr.halvorn.cn";
// "EstimatedSize" of the uninstall entry, in kilobytes.
constexpr DWORD kEstimatedSizeKb = 197632;

// Creates or opens the uninstall key and writes its values; a null text
// leaves its value unwritten. Every value is attempted; false when the key
// cannot be opened or any value cannot be written.
bool WriteUninstallEntry(const char* uninstall_string, const char* display_icon,
                         const char* install_location, const char* display_version);

// The emulation mode for an Internet Explorer "Version" text: the number
// before the first dot, times 1000. None without a dot.
std::optional<DWORD> BrowserEmulationMode(const char* version);

enum class BrowserEmulationResult {
  kWritten,
  kNotApplicable,  // no Internet Explorer version, or no emulation key
  kFailed,         // the key exists but the value cannot be set
};

// Sets "Korvac.exe" under the existing FEATURE_BROWSER_EMULATION key from
// the installed Internet Explorer version; creates no key.
BrowserEmulationResult WriteBrowserEmulation();

}  // namespace korvac
