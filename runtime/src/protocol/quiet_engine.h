#pragma once

#include "values/command_line_impl.h"

namespace korvac::runtime {

// Features of the engine that reach the network on their own: network time,
// the optimization guide's hints and models, and the upgrade of an http
// address to https, which would try a connection the client never asked for
// (and change the origin of its pages). The runtime disables them.
extern const wchar_t kQuietDisabledFeatures[];

// Switches that keep the engine's remaining background services off the
// network: see quiet_engine.cpp.
void AppendQuietSwitches(CommandLineImpl* line);

}  // namespace korvac::runtime
