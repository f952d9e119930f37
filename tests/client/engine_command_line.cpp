#include "engine_command_line.h"

#include "tests/support/host_processes.h"

namespace korvac_test {

std::vector<std::vector<std::string>> EngineCommandLines(const std::string& marker) {
  std::vector<std::vector<std::string>> found;
  for (const korvac::test::HostProcess& process : korvac::test::HostProcessesWith(marker)) {
    // The engine's own process, not its helpers: the one the runtime talks to.
    for (const std::string& a : process.arguments) {
      if (a == "--remote-debugging-pipe") {
        found.push_back(process.arguments);
        break;
      }
    }
  }
  return found;
}

}  // namespace korvac_test
