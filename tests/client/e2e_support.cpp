#include "e2e_support.h"

#include "client_run.h"

namespace korvac_test {

std::wstring HostRule(int port) {
  return L"--host-resolver-rules=\"MAP korvaria.halvorn.cn 127.0.0.1:" + std::to_wstring(port) +
         L"\"";
}

std::string PageFile(const std::string& name) {
  // The source tree is reached through Z:, Wine's drive for the Linux root.
  std::wstring path = L"Z:" KORVAC_TEST_PAGES L"/";
  path += std::wstring(name.begin(), name.end());
  for (wchar_t& c : path) {
    if (c == L'/') c = L'\\';
  }
  return ReadFileText(path);
}

}  // namespace korvac_test
