#pragma once

// The inputs that once crashed a fuzz target, kept under
// fuzz/regressions/NAME/ and replayed by the unit tests of the code they
// exercise. KORVAC_FUZZ_REGRESSIONS names that folder in the source tree;
// under Wine it is reached through Z:, the drive of the Linux root.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace korvac_fuzz {

// Every file of the target's folder, as bytes; none when it has no folder.
inline std::vector<std::string> RegressionInputs(const std::string& target) {
  namespace fs = std::filesystem;
#ifdef _WIN32
  const fs::path folder = fs::path("Z:" KORVAC_FUZZ_REGRESSIONS) / target;
#else
  const fs::path folder = fs::path(KORVAC_FUZZ_REGRESSIONS) / target;
#endif
  std::vector<std::string> inputs;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (!it->is_regular_file()) continue;
    std::ifstream in(it->path(), std::ios::binary);
    inputs.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return inputs;
}

}  // namespace korvac_fuzz
