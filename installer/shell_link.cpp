/*
 * Builds a shell shortcut with the IShellLinkA COM object, sets its target, an empty description,
 * the working folder and the arguments, then saves it through the object's IPersistFile interface;
 * the first failing HRESULT is returned unchanged.
 */
#include "installer/shell_link.h"

#include <objbase.h>
#include <shlobj.h>
#include <wrl/client.h>

#include "common/scoped_com.h"
#include "common/text.h"

namespace korvac {

HRESULT SaveShortcut(const std::string& target, const std::string& link_path,
                     const std::string& working_folder, const std::string& arguments) {
  // COM for this call alone; a thread that has it already keeps it.
  ScopedCom com;
  Microsoft::WRL::ComPtr<IShellLinkA> link;
  HRESULT result = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                    IID_IShellLinkA, reinterpret_cast<void**>(link.GetAddressOf()));
  if (FAILED(result)) return result;
  // The || chain stops at the first failing setter, and result keeps that setter's code for the
  // return.
  if (FAILED(result = link->SetPath(target.c_str())) ||
      FAILED(result = link->SetDescription("")) ||
      FAILED(result = link->SetWorkingDirectory(working_folder.c_str())) ||
      FAILED(result = link->SetArguments(arguments.c_str()))) {
    return result;
  }
  Microsoft::WRL::ComPtr<IPersistFile> file;
  if (FAILED(result = link.As(&file))) return result;
  // IPersistFile::Save takes a wide path, so the ANSI path is converted first.
  const std::wstring wide_path = AnsiToWide(link_path);
  return file->Save(wide_path.c_str(), TRUE);
}

}  // namespace korvac
