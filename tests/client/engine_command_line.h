#pragma once

#include <string>
#include <vector>

namespace korvac_test {

// The arguments of the engine's main processes (the ones with a DevTools
// port) whose command line mentions the
// marker (for instance the client folder, which holds their profile). The
// engine is a Linux program under Wine: its command line is read from /proc
// through the Z: drive.
std::vector<std::vector<std::string>> EngineCommandLines(const std::string& marker);

}  // namespace korvac_test
