#pragma once

#include <string>

namespace korvac {

// Saves a shell link at `link_path` (replacing one that exists) to `target`
// with `arguments`, an empty description and `working_folder`. Returns true
// on FAILURE, false on success.
bool CreateShortcut(const std::string& target, const std::string& link_path,
                    const std::string& working_folder, const std::string& arguments);

}  // namespace korvac
