#include "installer/shell_link.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <wrl/client.h>

#include "common/text.h"

namespace korvac {
namespace {

// COM for the calling thread for the length of one call; the matching
// uninitialise always follows, also when the thread had COM already.
class ScopedCom {
 public:
  ScopedCom() { CoInitialize(nullptr); }
  ~ScopedCom() { CoUninitialize(); }
  ScopedCom(const ScopedCom&) = delete;
  ScopedCom& operator=(const ScopedCom&) = delete;
};

}  // namespace

bool CreateShortcut(const std::string& target, const std::string& link_path,
                    const std::string& working_folder, const std::string& arguments) {
  ScopedCom com;
  Microsoft::WRL::ComPtr<IShellLinkA> link;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                              reinterpret_cast<void**>(link.GetAddressOf())))) {
    return true;
  }
  if (FAILED(link->SetPath(target.c_str())) || FAILED(link->SetDescription("")) ||
      FAILED(link->SetWorkingDirectory(working_folder.c_str())) ||
      FAILED(link->SetArguments(arguments.c_str()))) {
    return true;
  }
  Microsoft::WRL::ComPtr<IPersistFile> file;
  if (FAILED(link.As(&file))) return true;
  const std::wstring wide_path = AnsiToWide(link_path);
  return FAILED(file->Save(wide_path.c_str(), TRUE));
}

}  // namespace korvac
