/*
 * Turns a callee's source text and a list of wide-string arguments into one JavaScript call
 * statement. BuildCallbackScript appends each argument through JavaScriptStringLiteral, which
 * escapes it character by character so that each argument stays a single string value.
 */
#include "client/callback_script.h"

#include <cwchar>

namespace korvac {

std::wstring JavaScriptStringLiteral(std::wstring_view text) {
  std::wstring literal = L"'";
  for (const wchar_t c : text) {
    switch (c) {
      case L'\'':
        literal += L"\\'";
        break;
      case L'\\':
        literal += L"\\\\";
        break;
      case L'\n':
        literal += L"\\n";
        break;
      case L'\r':
        literal += L"\\r";
        break;
      case L'\t':
        literal += L"\\t";
        break;
      default:
        // Other controls, and the two separators that end a line inside a
        // literal for older engines, as \uXXXX.
        if (c < 0x20 || c == 0x7f || c == 0x2028 || c == 0x2029) {
          wchar_t code[8];
          std::swprintf(code, 8, L"\\u%04x", static_cast<unsigned>(c));
          literal += code;
        } else {
          literal += c;
        }
    }
  }
  literal += L"'";
  return literal;
}

std::wstring BuildCallbackScript(std::wstring_view callee,
                                 const std::vector<std::wstring>& arguments) {
  std::wstring script(callee);
  script += L"(";
  if (arguments.empty()) {
    script += L"''";
  } else {
    for (size_t i = 0; i < arguments.size(); ++i) {
      if (i > 0) script += L",";
      script += JavaScriptStringLiteral(arguments[i]);
    }
  }
  script += L");";
  return script;
}

}  // namespace korvac
