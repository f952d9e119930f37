#pragma once

// Processes of the host (Linux) seen from a Windows program under Wine,
// through the host's /proc on Z:. None of these work outside Wine: they
// find nothing there.
#include <string>
#include <vector>

namespace korvac::test {

// The host's (Unix) name of a Windows path; empty when not under Wine.
std::string UnixPath(const std::wstring& path);

struct HostProcess {
  int pid = 0;
  std::vector<std::string> arguments;
};

// The host processes whose command line holds `needle`.
std::vector<HostProcess> HostProcessesWith(const std::string& needle);

// Whether the host process still runs.
bool HostProcessAlive(int pid);

// Kills the host process (SIGKILL); false when the kill could not be started.
bool KillHostProcess(int pid);

}  // namespace korvac::test
