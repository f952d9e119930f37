#include "client/callback_script.h"

#include <gtest/gtest.h>

namespace korvac {
namespace {

TEST(CallbackScriptTest, CalleeAndArguments) {
  struct Case {
    const wchar_t* callee;
    std::vector<std::wstring> arguments;
    const wchar_t* script;
  } cases[] = {
      {L"f", {}, L"f('');"},  // no arguments: one empty string, as before
      {L"f", {L"a"}, L"f('a');"},
      {L"f", {L"a", L"", L"c"}, L"f('a','','c');"},
      // The callee is source text and stays as given.
      {L"window.app.done", {L"1"}, L"window.app.done('1');"},
      {L"(function(x){return x})", {L"y"}, L"(function(x){return x})('y');"},
      // A quote cannot end the literal and add code.
      {L"f", {L"');alert(1);('"}, L"f('\\');alert(1);(\\'');"},
      {L"f", {L"it's"}, L"f('it\\'s');"},
      {L"f", {L"say \"hi\""}, L"f('say \"hi\"');"},
      // A trailing backslash cannot swallow the closing quote.
      {L"f", {L"C:\\dir\\", L"b"}, L"f('C:\\\\dir\\\\','b');"},
      // Line breaks and controls cannot end the line inside the literal.
      {L"f", {L"a\nb\r\tc"}, L"f('a\\nb\\r\\tc');"},
      {L"f", {std::wstring(L"a\0b", 3)}, L"f('a\\u0000b');"},
      {L"f",
       {L"a\x2028"
        L"b\x2029"},
       L"f('a\\u2028b\\u2029');"},
      {L"f", {L"中文"}, L"f('中文');"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BuildCallbackScript(c.callee, c.arguments), c.script) << c.script;
  }
}

}  // namespace
}  // namespace korvac
