/*
 * Writes the installer's registry entries under HKEY_LOCAL_MACHINE: the uninstall entry, built
 * from the caller's texts and some fixed values, and a browser emulation value for Korvac.exe. Two
 * helpers wrap RegSetValueExA and turn its result into a bool. WriteBrowserEmulation reads the
 * Internet Explorer "Version" text and turns it into a mode with BrowserEmulationMode. It writes
 * that mode only into an emulation key that already exists.
 */
#include "installer/registration.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "common/unique_handle.h"

namespace korvac {
namespace {

// String values count their terminating NUL.
bool SetString(HKEY key, const char* name, const char* value) {
  return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                        static_cast<DWORD>(std::strlen(value) + 1)) == ERROR_SUCCESS;
}

bool SetDword(HKEY key, const char* name, DWORD value) {
  // A REG_DWORD is stored from the value's own four bytes, so the size is sizeof(value), not a
  // text length.
  return RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                        sizeof(value)) == ERROR_SUCCESS;
}

}  // namespace

bool WriteUninstallEntry(const char* uninstall_string, const char* display_icon,
                         const char* install_location, const char* display_version) {
  UniqueRegKey key;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kUninstallKeyPath, 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_READ | KEY_WRITE, nullptr, key.put(), nullptr) != ERROR_SUCCESS) {
    return false;
  }
  // Every value is attempted, in the documented order, whatever failed before.
  bool all = true;
  // The bitwise &= does not short-circuit, so each later write still runs after a failure, while
  // all stays false once any write has failed.
  if (display_icon != nullptr) all &= SetString(key.get(), "DisplayIcon", display_icon);
  all &= SetString(key.get(), "DisplayName", "Korvaria");
  if (display_version != nullptr) all &= SetString(key.get(), "DisplayVersion", display_version);
  all &= SetDword(key.get(), "EstimatedSize", kEstimatedSizeKb);

  char date[128] = {};
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // The format gives eight digits: year, month, day. When local time or formatting fails,
  // InstallDate is still written, as an empty text.
  if (localtime_s(&local, &now) != 0 || std::strftime(date, sizeof(date), "%Y%m%d", &local) == 0) {
    date[0] = '\0';
  }
  all &= SetString(key.get(), "InstallDate", date);
  if (install_location != nullptr) {
    all &= SetString(key.get(), "InstallLocation", install_location);
  }
  all &= SetDword(key.get(), "NoModify", 1);
  all &= SetDword(key.get(), "NoRepair", 1);
  all &= SetString(key.get(), "Publisher", "Halvorn");
  if (uninstall_string != nullptr) {
    all &= SetString(key.get(), "UninstallString", uninstall_string);
  }
  all &= SetString(key.get(), "UrlInfoAbout", kUrlInfoAbout);
  return all;
}

std::optional<DWORD> BrowserEmulationMode(const char* version) {
  const char* dot = std::strchr(version, '.');
  if (dot == nullptr) return std::nullopt;
  DWORD major = 0;
  // Only the leading digits before the first dot are read, stopping at the first other character:
  // "11.0.9600.0" gives 11 and so 11000, while "x.1" gives 0 and mode 0.
  for (const char* p = version; p < dot && *p >= '0' && *p <= '9'; ++p) {
    major = major * 10 + static_cast<DWORD>(*p - '0');
  }
  return major * 1000;
}

BrowserEmulationResult WriteBrowserEmulation() {
  // The value's type is not checked; the spare byte keeps the text ended.
  char version[64] = {};
  {
    UniqueRegKey explorer;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kInternetExplorerKeyPath, 0, KEY_READ, explorer.put()) ==
        ERROR_SUCCESS) {
      DWORD size = sizeof(version) - 1;
      if (RegQueryValueExA(explorer.get(), "Version", nullptr, nullptr,
                           reinterpret_cast<BYTE*>(version), &size) != ERROR_SUCCESS) {
        version[0] = '\0';
      }
      version[sizeof(version) - 1] = '\0';
    }
  }
  // Without the key, or when the query fails, version stays empty; with no dot it yields no mode
  // and so kNotApplicable.
  const std::optional<DWORD> mode = BrowserEmulationMode(version);
  if (!mode) return BrowserEmulationResult::kNotApplicable;
  UniqueRegKey emulation;
  const LONG opened =
      RegOpenKeyExA(HKEY_LOCAL_MACHINE, kBrowserEmulationKeyPath, 0, KEY_WRITE, emulation.put());
  // RegOpenKeyExA only opens, so a missing FEATURE_BROWSER_EMULATION key ends the call as not
  // applicable rather than failed.
  if (opened == ERROR_FILE_NOT_FOUND) return BrowserEmulationResult::kNotApplicable;
  if (opened != ERROR_SUCCESS) return BrowserEmulationResult::kFailed;
  return SetDword(emulation.get(), "Korvac.exe", *mode) ? BrowserEmulationResult::kWritten
                                                        : BrowserEmulationResult::kFailed;
}

}  // namespace korvac
