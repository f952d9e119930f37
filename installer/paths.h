#pragma once

#include <string>

namespace korvac {

// Folder helpers of the installer. Paths are narrow strings in the ANSI code
// page; every scan for a backslash steps over double-byte characters, because
// a code page 936 trail byte can be 0x5C.

// Removes trailing blanks, then appends one backslash unless the string
// already ends with one. An empty string stays empty.
void EnsureTrailingBackslash(std::string& path);

// Removes trailing blanks, then one final backslash.
void StripTrailingBackslash(std::string& path);

// Creates every missing folder of `path`, outermost first. True when all of
// them exist afterwards.
bool MakeDirectories(const std::string& path);

bool FolderExists(const std::string& path);

// True when an archive entry name stays inside the folder it is unpacked to:
// relative, no "." or ".." components, no drive or stream colon, no device
// names, no characters Windows refuses in names. Both slashes separate.
bool IsSafeEntryName(const std::string& name);

}  // namespace korvac
