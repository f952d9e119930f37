#pragma once

// Folder links (junctions and symbolic links) as an attacker plants them.
#include <string>

namespace korvac::test {

// Makes `link` (an ANSI path that must not exist) a link to the folder
// `target`: a junction where the system supports one; under Wine, which
// makes no junctions, a symbolic link of the host, which Wine reports as a
// reparse point. True when `link` now is a folder reparse point.
bool MakeFolderLink(const std::string& link, const std::string& target);

// Removes the link itself, never what it points to. Under Wine the host
// removes it: Wine's RemoveDirectory on a host link removes the link's
// target when that is empty, and leaves the link. True when nothing is left
// at `link`.
bool RemoveFolderLink(const std::wstring& link);

}  // namespace korvac::test
