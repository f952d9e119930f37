#pragma once

#include <string>

#include "values/command_line_impl.h"

namespace korvac::runtime {

// What the engine's command line takes from the runtime's settings.
struct EngineOptions {
  std::wstring program;
  std::wstring profile;     // the engine's own path of its profile folder
  std::wstring locale;      // the client's ("zh-cn"); empty for the engine's own
  std::wstring user_agent;  // empty for the engine's own
  bool ignore_certificate_errors = false;
  bool under_wine = false;
};

// Builds the engine's command line: the runtime's own switches, then the
// settings, then every other switch of the client's command line. A client's
// feature list is joined to the runtime's; a switch that belongs to the
// runtime, or could open the engine's protocol to others, is dropped.
CefRefPtr<CommandLineImpl> BuildEngineCommandLine(const EngineOptions& options,
                                                  CommandLineImpl& client);

// True for the switches the client may not hand to the engine.
bool IsRuntimeSwitch(const std::wstring& name);
// "zh-cn" (as embedders write it) as the engine wants it: "zh-CN".
std::wstring EngineLocale(std::wstring locale);

}  // namespace korvac::runtime
