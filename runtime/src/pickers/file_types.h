#pragma once

#include <string>
#include <vector>

namespace korvac::runtime {

// One entry of an open dialog's file-type list: a name and its patterns
// ("*.png;*.jpg").
struct FileType {
  std::wstring name;
  std::wstring patterns;
};

// The file types of a file input's accept attribute (".png", "image/*",
// "application/pdf", ...): the accepted files under one Chinese name, then
// every file ("所有文件 (*.*)"), which a user can always pick, as the page
// cannot rely on accept anyway. Entries that name no file type the dialog
// can filter by (unknown MIME types, patterns with wildcards or
// separators) are left out; with none left, only every file is offered.
std::vector<FileType> FileTypesForAccept(const std::string& accept);

}  // namespace korvac::runtime
