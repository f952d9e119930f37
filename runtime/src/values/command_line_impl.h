#pragma once

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "include/cef_command_line.h"

namespace korvac::runtime {

// A program, its switches in the order they were given and its arguments.
// Switches are "--name" or "--name=value" (also "-name" and "/name", as on
// Windows); names compare in lower case; "--" ends the switches.
class CommandLineImpl : public CefCommandLine {
 public:
  CommandLineImpl() = default;

  bool IsValid() override { return true; }
  bool IsReadOnly() override { return false; }
  CefRefPtr<CefCommandLine> Copy() override;
  void InitFromArgv(int argc, const char* const* argv) override;
  void InitFromString(const CefString& command_line) override;
  void Reset() override;
  void GetArgv(std::vector<CefString>& argv) override;
  CefString GetCommandLineString() override;
  CefString GetProgram() override;
  void SetProgram(const CefString& program) override;
  bool HasSwitches() override;
  bool HasSwitch(const CefString& name) override;
  CefString GetSwitchValue(const CefString& name) override;
  void GetSwitches(SwitchMap& switches) override;
  void AppendSwitch(const CefString& name) override;
  void AppendSwitchWithValue(const CefString& name, const CefString& value) override;
  bool HasArguments() override;
  void GetArguments(ArgumentList& arguments) override;
  void AppendArgument(const CefString& argument) override;
  void PrependWrapper(const CefString& wrapper) override;

  // Switches in order, each once (a repeated switch keeps its last value).
  std::vector<std::pair<std::wstring, std::wstring>> SwitchList();

  static std::vector<std::wstring> SplitWindowsCommandLine(const std::wstring& text);
  static std::wstring Quote(const std::wstring& arg);

 private:
  void AddToken(const std::wstring& token, bool& switches_done);
  void SetSwitch(std::wstring name, const std::wstring& value);

  std::mutex mutex_;
  std::wstring program_;
  std::vector<std::pair<std::wstring, std::wstring>> switches_;
  std::vector<std::wstring> arguments_;
  std::vector<std::wstring> wrappers_;
  IMPLEMENT_REFCOUNTING(CommandLineImpl);
};

}  // namespace korvac::runtime
