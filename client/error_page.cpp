/*
 * Produces the HTML shown after a failed load. BuildErrorPage passes the address and the error
 * text through EscapeHtml and writes the code with std::to_string.
 */
#include "client/error_page.h"

namespace korvac {

std::string EscapeHtml(std::string_view text) {
  std::string escaped;
  // The unescaped size is only a lower bound, since each special character grows the output, e.g.
  // '&' to five bytes.
  escaped.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&#39;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

std::string BuildErrorPage(std::string_view failed_url, std::string_view error_text,
                           int error_code) {
  std::string page = "<html><body bgcolor=\"white\"><h2>Failed to load URL ";
  page += EscapeHtml(failed_url);
  page += " with error ";
  page += EscapeHtml(error_text);
  page += " (";
  page += std::to_string(error_code);
  page += ").</h2></body></html>";
  return page;
}

}  // namespace korvac
