/*
 * Parses a command line, from UTF-8 argv or a Windows command-line string, into a program, an
 * ordered list of lower-cased switches and a list of arguments. It can rebuild these as argv or as
 * a quoted string, with any wrapper tokens in front. Every public member takes mutex_. The private
 * AddToken and SetSwitch assume the caller already holds it. A tokenizing pass uses a local done
 * flag so that, after "--", every later token counts as an argument. GetGlobalCommandLine builds
 * one shared instance from the process's own command line.
 */
#include "values/command_line_impl.h"

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cwctype>

#include "common/text.h"
#include "common/unique_handle.h"

namespace korvac::runtime {
namespace {

std::wstring Lower(std::wstring s) {
  std::transform(s.begin(), s.end(), s.begin(), [](wchar_t c) { return std::towlower(c); });
  return s;
}

// Length of the switch prefix of token, 0 when it is an argument.
size_t SwitchPrefix(const std::wstring& token) {
  // "--Name" gives 2 and "-x" or "/x" gives 1. A lone "-" or an empty token gives 0 and is an
  // argument. AddToken catches a bare "--" before calling this.
  if (token.size() > 2 && token[0] == L'-' && token[1] == L'-') return 2;
  if (token.size() > 1 && (token[0] == L'-' || token[0] == L'/')) return 1;
  return 0;
}

}  // namespace

std::vector<std::wstring> CommandLineImpl::SplitWindowsCommandLine(const std::wstring& text) {
  // The platform's own rules (quotes, backslashes) so that we read the line
  // exactly as the C runtime of the program would.
  std::vector<std::wstring> out;
  // Blank input returns no tokens without calling CommandLineToArgvW, which for an empty string
  // would report the current executable path instead.
  if (text.find_first_not_of(L" \t") == std::wstring::npos) return out;
  int argc = 0;
  korvac::UniqueLocal argv_memory(CommandLineToArgvW(text.c_str(), &argc));
  if (!argv_memory) return out;
  auto* argv = static_cast<LPWSTR*>(argv_memory.get());
  for (int i = 0; i < argc; ++i) out.emplace_back(argv[i]);
  return out;
}

std::wstring CommandLineImpl::Quote(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"')
      out.append(backslashes * 2 + 1, L'\\');
    else
      out.append(backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  // Backslashes at the end are doubled because they come right before the added closing quote.
  out.append(backslashes * 2, L'\\');
  out += L'"';
  return out;
}

CefRefPtr<CefCommandLine> CommandLineImpl::Copy() {
  // The copy's own mutex is not taken because no other thread can see the new object yet.
  CefRefPtr<CommandLineImpl> copy = new CommandLineImpl();
  std::lock_guard<std::mutex> lock(mutex_);
  copy->program_ = program_;
  copy->switches_ = switches_;
  copy->arguments_ = arguments_;
  copy->wrappers_ = wrappers_;
  return copy.get();
}

void CommandLineImpl::InitFromArgv(int argc, const char* const* argv) {
  // Reset takes mutex_ itself, so it must run before this lock is taken; std::mutex is not
  // recursive.
  Reset();
  std::lock_guard<std::mutex> lock(mutex_);
  bool done = false;
  for (int i = 0; i < argc; ++i) {
    std::wstring token = Utf8ToWide(argv[i] ? argv[i] : "");
    if (i == 0)
      program_ = token;
    else
      AddToken(token, done);
  }
}

void CommandLineImpl::InitFromString(const CefString& command_line) {
  Reset();
  // Splitting happens before locking, because it needs no member state.
  std::vector<std::wstring> tokens = SplitWindowsCommandLine(command_line.ToWString());
  std::lock_guard<std::mutex> lock(mutex_);
  bool done = false;
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (i == 0)
      program_ = tokens[0];
    else
      AddToken(tokens[i], done);
  }
}

void CommandLineImpl::AddToken(const std::wstring& token, bool& switches_done) {
  // Only the first "--" ends switch parsing. A later "--" becomes an ordinary argument.
  if (!switches_done && token == L"--") {
    switches_done = true;
    return;
  }
  size_t prefix = switches_done ? 0 : SwitchPrefix(token);
  if (prefix == 0) {
    arguments_.push_back(token);
    return;
  }
  std::wstring body = token.substr(prefix);
  // Only the first '=' splits the token. "--a=b=c" gives switch "a" with value "b=c", and "--flag"
  // gives an empty value.
  size_t eq = body.find(L'=');
  if (eq == std::wstring::npos)
    SetSwitch(body, L"");
  else
    SetSwitch(body.substr(0, eq), body.substr(eq + 1));
}

void CommandLineImpl::SetSwitch(std::wstring name, const std::wstring& value) {
  // Names are lower-cased on entry, and HasSwitch and GetSwitchValue lower-case their key too, so
  // matching ignores case. A repeated switch overwrites the value but keeps its first position.
  name = Lower(name);
  for (auto& s : switches_) {
    if (s.first == name) {
      s.second = value;
      return;
    }
  }
  switches_.emplace_back(name, value);
}

void CommandLineImpl::Reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  program_.clear();
  switches_.clear();
  arguments_.clear();
  wrappers_.clear();
}

void CommandLineImpl::GetArgv(std::vector<CefString>& argv) {
  std::lock_guard<std::mutex> lock(mutex_);
  argv.clear();
  for (auto& w : wrappers_) argv.emplace_back(w);
  argv.emplace_back(program_);
  // A switch with an empty value is written as a bare "--name", so a switch set to "" reads back
  // the same as one set with no value.
  for (auto& s : switches_)
    argv.emplace_back(L"--" + s.first + (s.second.empty() ? L"" : L"=" + s.second));
  // Arguments are written after "--" so that one starting with "-" or "/" is not read back as a
  // switch.
  if (!arguments_.empty()) {
    argv.emplace_back(L"--");
    for (auto& a : arguments_) argv.emplace_back(a);
  }
}

CefString CommandLineImpl::GetCommandLineString() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::wstring out;
  auto add = [&out](const std::wstring& part) {
    if (!out.empty()) out += L' ';
    out += part;
  };
  for (auto& w : wrappers_) add(Quote(w));
  add(Quote(program_));
  for (auto& s : switches_)
    add(L"--" + s.first + (s.second.empty() ? L"" : L"=" + Quote(s.second)));
  if (!arguments_.empty()) {
    add(L"--");
    for (auto& a : arguments_) add(Quote(a));
  }
  return out;
}

CefString CommandLineImpl::GetProgram() {
  std::lock_guard<std::mutex> lock(mutex_);
  return program_;
}

void CommandLineImpl::SetProgram(const CefString& program) {
  std::lock_guard<std::mutex> lock(mutex_);
  program_ = program.ToWString();
}

bool CommandLineImpl::HasSwitches() {
  std::lock_guard<std::mutex> lock(mutex_);
  return !switches_.empty();
}

bool CommandLineImpl::HasSwitch(const CefString& name) {
  std::wstring key = Lower(name.ToWString());
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& s : switches_)
    if (s.first == key) return true;
  return false;
}

CefString CommandLineImpl::GetSwitchValue(const CefString& name) {
  std::wstring key = Lower(name.ToWString());
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& s : switches_)
    if (s.first == key) return s.second;
  return CefString();
}

void CommandLineImpl::GetSwitches(SwitchMap& switches) {
  std::lock_guard<std::mutex> lock(mutex_);
  switches.clear();
  for (auto& s : switches_) switches[s.first] = s.second;
}

void CommandLineImpl::AppendSwitch(const CefString& name) {
  AppendSwitchWithValue(name, CefString());
}

void CommandLineImpl::AppendSwitchWithValue(const CefString& name, const CefString& value) {
  std::lock_guard<std::mutex> lock(mutex_);
  SetSwitch(name.ToWString(), value.ToWString());
}

bool CommandLineImpl::HasArguments() {
  std::lock_guard<std::mutex> lock(mutex_);
  return !arguments_.empty();
}

void CommandLineImpl::GetArguments(ArgumentList& arguments) {
  std::lock_guard<std::mutex> lock(mutex_);
  arguments.assign(arguments_.begin(), arguments_.end());
}

void CommandLineImpl::AppendArgument(const CefString& argument) {
  std::lock_guard<std::mutex> lock(mutex_);
  arguments_.push_back(argument.ToWString());
}

void CommandLineImpl::PrependWrapper(const CefString& wrapper) {
  // A wrapper such as `tool -x` is split into tokens, which go in front of any existing wrappers
  // in their own order, so the last wrapper prepended runs outermost.
  std::vector<std::wstring> parts = SplitWindowsCommandLine(wrapper.ToWString());
  std::lock_guard<std::mutex> lock(mutex_);
  wrappers_.insert(wrappers_.begin(), parts.begin(), parts.end());
}

std::vector<std::pair<std::wstring, std::wstring>> CommandLineImpl::SwitchList() {
  std::lock_guard<std::mutex> lock(mutex_);
  return switches_;
}

}  // namespace korvac::runtime

CefRefPtr<CefCommandLine> CefCommandLine::CreateCommandLine() {
  return new korvac::runtime::CommandLineImpl();
}

CefRefPtr<CefCommandLine> CefCommandLine::GetGlobalCommandLine() {
  // A function-local static is built once, on first call, from the process's own command line.
  // Every caller shares that one instance.
  static CefRefPtr<korvac::runtime::CommandLineImpl> global = [] {
    CefRefPtr<korvac::runtime::CommandLineImpl> line = new korvac::runtime::CommandLineImpl();
    line->InitFromString(GetCommandLineW());
    return line;
  }();
  return global.get();
}
