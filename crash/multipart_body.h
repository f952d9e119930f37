#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvac {

// One file part of a multipart/form-data body: the part's name, the file
// name sent with it and the file's bytes.
struct MultipartFile {
  std::string name;
  std::string filename;
  std::string bytes;
};

// A multipart/form-data body (RFC 7578): the fields in the order given, each
// as text, then the files as application/octet-stream, every part framed by
// the boundary and ended by a CRLF. Names, file names and the boundary go
// into header lines, so any of them holding a quote, CR, LF or NUL gives no
// body; so does a boundary that occurs in a field or a file.
std::optional<std::string> BuildMultipartBody(
    const std::string& boundary, const std::vector<std::pair<std::string, std::string>>& fields,
    const std::vector<MultipartFile>& files);

// The Content-Type header value that announces a body made with the boundary.
std::string MultipartContentType(const std::string& boundary);

}  // namespace korvac
