// The runtime's value types through the public API, without an engine.
#include <gtest/gtest.h>

#include "include/cef_command_line.h"
#include "include/cef_process_message.h"
#include "include/cef_v8.h"
#include "include/cef_values.h"

namespace {

// Conversion keeps Chinese text both ways between UTF-8 and wide strings. A CefString built on a
// cef_string_t writes each assignment into that struct's str and length.
TEST(CefStringTest, ConvertsBetweenUtf8AndWideAndWritesThroughToStructures) {
  CefString s("中文 text");
  EXPECT_EQ(s.ToWString(), L"中文 text");
  EXPECT_EQ(CefString(L"中文").ToString(), "中文");
  cef_string_t field = {};
  CefString value(&field);  // the settings idiom: a view writing through
  value = std::wstring(L"C:\\cache");
  // On Windows wchar_t is 16 bits, so the struct's UTF-16 buffer compares directly with a
  // std::wstring.
  EXPECT_EQ(std::wstring(field.str, field.length), L"C:\\cache");
  value = "";
  EXPECT_EQ(field.length, 0u);
  // Frees whatever buffer the assignments left in field.
  cef_string_utf16_clear(&field);
  EXPECT_TRUE(CefString().empty());
  EXPECT_TRUE(CefString("a") < CefString("b"));
}

TEST(CefCommandLineTest, ParsesSwitchesAndKeepsThemInOrder) {
  struct Case {
    const wchar_t* line;
    const char* name;
    const char* value;
    bool present;
  };
  const Case cases[] = {
      {L"prog.exe --gchannel=abc", "gchannel", "abc", true},            // switch with a value
      {L"prog.exe --GChannel=abc", "gchannel", "abc", true},            // names ignore case
      {L"prog.exe -single-process", "single-process", "", true},        // one dash
      {L"prog.exe \"--rules=MAP * 127.0.0.1\"", "rules", "MAP * 127.0.0.1", true},  // quoted value
      {L"prog.exe ignore-update", "ignore-update", "", false},          // an argument, not a switch
      {L"prog.exe -- --late", "late", "", false},                       // after -- only arguments
  };
  // A fresh object per case, so no switch from an earlier case is seen. A value reads empty both
  // for a switch without one and for an absent switch.
  for (const Case& c : cases) {
    CefRefPtr<CefCommandLine> line = CefCommandLine::CreateCommandLine();
    line->InitFromString(c.line);
    EXPECT_EQ(line->HasSwitch(c.name), c.present) << c.name;
    EXPECT_EQ(line->GetSwitchValue(c.name).ToString(), c.value) << c.name;
  }
  CefRefPtr<CefCommandLine> line = CefCommandLine::CreateCommandLine();
  line->InitFromString(L"\"C:\\a b\\prog.exe\" ignore-update");
  line->AppendSwitch("process-per-site");
  line->AppendSwitchWithValue("rules", "MAP * 1.2.3.4");
  EXPECT_EQ(line->GetProgram().ToWString(), L"C:\\a b\\prog.exe");
  // Appended switches come before "--" and arguments after it, and the value containing spaces is
  // quoted again.
  EXPECT_EQ(line->GetCommandLineString().ToWString(),
            L"\"C:\\a b\\prog.exe\" --process-per-site --rules=\"MAP * 1.2.3.4\" -- ignore-update");
  CefCommandLine::ArgumentList args;
  line->GetArguments(args);
  ASSERT_EQ(args.size(), 1u);
  EXPECT_EQ(args[0].ToString(), "ignore-update");
}

TEST(CefProcessMessageTest, ArgumentListReadsMissingAndMistypedEntriesAsEmpty) {
  CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create("func_back");
  CefRefPtr<CefListValue> args = message->GetArgumentList();
  EXPECT_EQ(args->GetSize(), 0u);
  // Setting index 2 of the empty list grows it to three entries; index 1 stays unset and reads as
  // VTYPE_INVALID.
  EXPECT_TRUE(args->SetString(2, "c"));  // grows the list
  EXPECT_TRUE(args->SetInt(0, 5));
  EXPECT_EQ(args->GetSize(), 3u);
  EXPECT_EQ(args->GetType(1), VTYPE_INVALID);
  // A wrong type, an unset entry or an index past the end all read as an empty string rather than
  // failing.
  EXPECT_EQ(args->GetString(0).ToString(), "");  // an int read as a string
  EXPECT_EQ(args->GetString(1).ToString(), "");
  EXPECT_EQ(args->GetString(2).ToString(), "c");
  EXPECT_EQ(args->GetString(9).ToString(), "");  // past the end
  CefRefPtr<CefProcessMessage> copy = message->Copy();
  EXPECT_EQ(copy->GetName().ToString(), "func_back");
  EXPECT_EQ(copy->GetArgumentList()->GetString(2).ToString(), "c");
}

// Answers every call with its own name and argument count, so "channel" called with two values
// returns "channel:2".
class NamedHandler : public CefV8Handler {
 public:
  bool Execute(const CefString& name, CefRefPtr<CefV8Value>, const CefV8ValueList& args,
               CefRefPtr<CefV8Value>& retval, CefString&) override {
    retval = CefV8Value::CreateString(name.ToString() + ":" + std::to_string(args.size()));
    return true;
  }
  IMPLEMENT_REFCOUNTING(NamedHandler);
};

TEST(CefV8ValueTest, ValuesAnswerTheirTypeAndConversions) {
  CefRefPtr<CefV8Value> i = CefV8Value::CreateInt(101);
  EXPECT_TRUE(i->IsInt());
  EXPECT_TRUE(i->IsDouble());
  EXPECT_FALSE(i->IsString());
  EXPECT_EQ(i->GetIntValue(), 101);
  EXPECT_EQ(i->GetStringValue().ToString(), "");  // not a string: empty
  CefRefPtr<CefV8Value> s = CefV8Value::CreateString("say yes");
  EXPECT_TRUE(s->IsString());
  EXPECT_EQ(s->GetIntValue(), 0);
  // 1e12 is above the int maximum 2147483647, so reading it as an int gives that maximum.
  EXPECT_EQ(CefV8Value::CreateDouble(1e12)->GetIntValue(), 2147483647);  // clamped, not wrapped
  CefRefPtr<CefV8Value> f = CefV8Value::CreateFunction("channel", new NamedHandler());
  EXPECT_TRUE(f->IsFunction());
  EXPECT_EQ(f->GetFunctionName().ToString(), "channel");
  EXPECT_EQ(f->ExecuteFunction(nullptr, {i, s})->GetStringValue().ToString(), "channel:2");
  EXPECT_FALSE(CefV8Value::CreateFunction("x", nullptr));
  CefRefPtr<CefV8Value> o = CefV8Value::CreateObject(nullptr, nullptr);
  // Created read-only, so the second SetValue fails and a still reads 101.
  EXPECT_TRUE(o->SetValue("a", i, V8_PROPERTY_ATTRIBUTE_READONLY));
  EXPECT_FALSE(o->SetValue("a", s, V8_PROPERTY_ATTRIBUTE_NONE));  // read-only stays
  EXPECT_EQ(o->GetValue("a")->GetIntValue(), 101);
  EXPECT_FALSE(CefV8Context::InContext());  // no page script is running here
}

}  // namespace
