#pragma once

#include <cstddef>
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

// The current user's shell folder `csidl` (CSIDL_DESKTOP, CSIDL_PROGRAMS,
// ...); empty when the shell has none.
std::string ShellFolder(int csidl);

// Creates or truncates the file and writes `data` to it; false when it
// cannot be opened or not every byte reached it (a full disk, for one).
bool WriteWholeFile(const std::string& path, const void* data, size_t size);

// `path` without its last component and the backslash before it; empty when
// it has no backslash.
std::string ParentFolderOf(const std::string& path);

// The first existing component of `path`, from the outermost down, that is
// a reparse point (a junction, a symbolic link, a mount point): writing
// through it would land wherever it points. Components that end within the
// first `checked` bytes were checked before and are passed over; the drive
// root is never one. Empty when there is none.
std::string FindLinkOnPath(const std::string& path, size_t checked = 0);

// True when an archive entry name stays inside the folder it is unpacked to:
// relative, no "." or ".." components, no drive or stream colon, no device
// names, no characters Windows refuses in names. Both slashes separate.
bool IsSafeEntryName(const std::string& name);

}  // namespace korvac
