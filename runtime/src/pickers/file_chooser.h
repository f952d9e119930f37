#pragma once

#include <windows.h>
#include <shobjidl.h>

#include <string>
#include <vector>

namespace korvac::runtime {

// The system's open dialog for a page's file input: one file, several, or a
// folder, with the input's accepted types. Modal to its owner window; the
// UI thread's other work goes on in the dialog's message loop.
class FileChooser {
 public:
  struct Request {
    bool multiple = false;
    bool folder = false;
    std::string accept;
  };

  FileChooser() = default;
  FileChooser(const FileChooser&) = delete;
  FileChooser& operator=(const FileChooser&) = delete;

  // The Windows paths the user chose; none when the user cancelled, when
  // the dialog could not be shown or when it was dismissed.
  std::vector<std::wstring> Run(HWND owner, const Request& request);
  bool running() const { return dialog_ != nullptr; }
  // Closes a running dialog without a choice (its browser is closing).
  void Dismiss();

 private:
  IFileOpenDialog* dialog_ = nullptr;  // while Run shows it
  bool dismissed_ = false;
};

}  // namespace korvac::runtime
