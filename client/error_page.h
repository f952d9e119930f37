#pragma once

#include <string>
#include <string_view>

namespace korvac {

// The page shown in place of a document that failed to load. The failed
// address comes from the page (or whoever crafted the link) and lands in a
// document that holds the native bridge, so both it and the error text are
// escaped as HTML text.
std::string BuildErrorPage(std::string_view failed_url, std::string_view error_text,
                           int error_code);

// Escapes &, <, >, " and ' so the text cannot open markup or leave an
// attribute value.
std::string EscapeHtml(std::string_view text);

}  // namespace korvac
