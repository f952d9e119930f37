#pragma once

// Processes of the prefix, found by where their program lies.
#include <windows.h>

#include <string>
#include <vector>

namespace korvac::test {

// The full path of the process's program, or empty when it cannot be read.
std::wstring ProcessImage(DWORD process_id);

// Processes whose program lies in `folder` (with its final backslash) or
// below it, compared without letter case.
std::vector<DWORD> ProcessesIn(const std::wstring& folder);

// Terminates the processes of ProcessesIn and waits a little for each end.
void EndProcessesIn(const std::wstring& folder);
void EndProcessesIn(const std::string& folder);

}  // namespace korvac::test
