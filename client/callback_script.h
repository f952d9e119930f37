#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korvac {

// Builds the script that calls back into the page: the callee text as given
// (it is source, chosen by the browser side), then the arguments, each as a
// single-quoted JavaScript string literal. With no arguments the callee still
// receives one empty string, as the front end has always seen it.
std::wstring BuildCallbackScript(std::wstring_view callee,
                                 const std::vector<std::wstring>& arguments);

// A single-quoted JavaScript string literal whose value is exactly the text:
// quotes, backslashes, line breaks and other control characters are escaped,
// so no argument can end the literal and add code of its own.
std::wstring JavaScriptStringLiteral(std::wstring_view text);

}  // namespace korvac
