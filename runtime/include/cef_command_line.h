/*
 * Command-line interface. Static factories make an empty command line or return this process's
 * own, and the virtual methods read, build or rewrite it as a program, switches and plain
 * arguments.
 */
#pragma once

#include <map>
#include <vector>

#include "include/cef_base.h"

// Switches ("--name" or "--name=value") and arguments of a process.
class CefCommandLine : public virtual CefBaseRefCounted {
 public:
  typedef std::vector<CefString> ArgumentList;
  // A std::map, so GetSwitches yields each switch name once, in sorted order.
  typedef std::map<CefString, CefString> SwitchMap;

  CEF_EXPORT static CefRefPtr<CefCommandLine> CreateCommandLine();
  // The command line of this process; read-only once the engine has started.
  CEF_EXPORT static CefRefPtr<CefCommandLine> GetGlobalCommandLine();

  virtual bool IsValid() = 0;
  virtual bool IsReadOnly() = 0;
  virtual CefRefPtr<CefCommandLine> Copy() = 0;
  // An object can be filled from an argv array or from a single whole string.
  virtual void InitFromArgv(int argc, const char* const* argv) = 0;
  virtual void InitFromString(const CefString& command_line) = 0;
  virtual void Reset() = 0;
  // GetArgv fills a vector the caller passes, while GetCommandLineString returns one string.
  virtual void GetArgv(std::vector<CefString>& argv) = 0;
  virtual CefString GetCommandLineString() = 0;
  virtual CefString GetProgram() = 0;
  virtual void SetProgram(const CefString& program) = 0;
  virtual bool HasSwitches() = 0;
  virtual bool HasSwitch(const CefString& name) = 0;
  virtual CefString GetSwitchValue(const CefString& name) = 0;
  virtual void GetSwitches(SwitchMap& switches) = 0;
  virtual void AppendSwitch(const CefString& name) = 0;
  virtual void AppendSwitchWithValue(const CefString& name, const CefString& value) = 0;
  virtual bool HasArguments() = 0;
  virtual void GetArguments(ArgumentList& arguments) = 0;
  virtual void AppendArgument(const CefString& argument) = 0;
  virtual void PrependWrapper(const CefString& wrapper) = 0;
};
