#pragma once

// Shell links read back through the shell, as Explorer would read them. The
// calling thread must have COM initialised.
#include <optional>
#include <ostream>
#include <string>

namespace korvac::test {

struct ShellLinkInfo {
  std::string target, arguments, working_folder;
  bool operator==(const ShellLinkInfo& o) const {
    return target == o.target && arguments == o.arguments && working_folder == o.working_folder;
  }
};
void PrintTo(const ShellLinkInfo& link, std::ostream* out);

// Nothing when the file is missing or no shell link.
std::optional<ShellLinkInfo> ReadShellLink(const std::string& path);

}  // namespace korvac::test
