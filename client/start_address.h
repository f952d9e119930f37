#pragma once

namespace korvac {

// The web front end. Fixed at build time: no switch, channel or file moves
// the client to another host.
constexpr char kStartAddress[] = "http://korvaria.halvorn.cn";

}  // namespace korvac
