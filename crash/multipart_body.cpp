/*
 * Builds a multipart/form-data body as one string. Each field and file is checked before its part
 * is appended, so a refused input returns nullopt and never a partial body.
 */
#include "crash/multipart_body.h"

namespace korvac {
namespace {

bool SafeInHeader(const std::string& text) {
  // The explicit length of 4 keeps the NUL in the set; a plain literal would end just before it.
  return text.find_first_of(std::string("\"\r\n\0", 4)) == std::string::npos;
}

void AppendPart(std::string* body, const std::string& boundary, const std::string& disposition,
                const char* content_type, const std::string& content) {
  *body += "--" + boundary + "\r\n";
  *body += "Content-Disposition: form-data; " + disposition + "\r\n";
  if (content_type) *body += std::string("Content-Type: ") + content_type + "\r\n";
  *body += "\r\n";
  *body += content;
  *body += "\r\n";
}

}  // namespace

std::optional<std::string> BuildMultipartBody(
    const std::string& boundary, const std::vector<std::pair<std::string, std::string>>& fields,
    const std::vector<MultipartFile>& files) {
  if (boundary.empty() || !SafeInHeader(boundary)) return std::nullopt;
  const std::string delimiter = "--" + boundary;
  std::string body;
  for (const auto& [name, value] : fields) {
    // Values are scanned only for the delimiter; quotes and line breaks are allowed in content,
    // which never goes into a header line.
    if (!SafeInHeader(name) || value.find(delimiter) != std::string::npos) return std::nullopt;
    AppendPart(&body, boundary, "name=\"" + name + "\"", nullptr, value);
  }
  for (const MultipartFile& file : files) {
    if (!SafeInHeader(file.name) || !SafeInHeader(file.filename) ||
        file.bytes.find(delimiter) != std::string::npos) {
      return std::nullopt;
    }
    AppendPart(&body, boundary, "name=\"" + file.name + "\"; filename=\"" + file.filename + "\"",
               "application/octet-stream", file.bytes);
  }
  // The closing delimiter ends with "--" and is written even when there are no parts.
  body += delimiter + "--\r\n";
  return body;
}

std::string MultipartContentType(const std::string& boundary) {
  return "multipart/form-data; boundary=" + boundary;
}

}  // namespace korvac
