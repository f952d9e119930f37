#pragma once

#include <windows.h>

#include <string>

namespace korvac {

// Saves a shell link at `link_path` (replacing one that exists) to `target`
// with `arguments`, an empty description and `working_folder`. Returns S_OK
// when the link was saved, otherwise the result of the step that failed.
HRESULT SaveShortcut(const std::string& target, const std::string& link_path,
                     const std::string& working_folder, const std::string& arguments);

}  // namespace korvac
