#pragma once

#include <string>

namespace korvac {

// What the uninstaller may do with the folder that "INSTALLPATH" names. The
// variable has a generic name and may have been set by the user for
// something else, so the folder is deleted only when it looks like one of
// our installations and is none of the system's or the user's own folders.
enum class FolderVerdict {
  kInstallation,       // holds Korvac.exe or Korvacuninstall.exe: may go
  kNotAnInstallation,  // none of our programs in it
  kProtected,          // a drive root, a system folder, a profile or one of its
                       // known folders, or a folder that holds one of those
};

FolderVerdict CheckInstallFolder(const std::string& folder);

// True for a name that stays in the folder it is joined to: not empty, no
// path separator, no drive or stream colon, not "." or "..", no wildcard or
// control character, no device name. `name` is in the ANSI code page.
bool IsPlainFileName(const std::string& name);

}  // namespace korvac
