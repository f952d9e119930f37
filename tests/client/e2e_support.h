#pragma once

#include <string>

namespace korvac_test {

// The front end's host, as the client knows it.
constexpr char kFrontEndHost[] = "korvaria.halvorn.cn";

// The switch that sends the front end's host to the loopback server; the
// runtime hands it on to the engine.
std::wstring HostRule(int port);

// A file of the test pages folder of the source tree.
std::string PageFile(const std::string& name);

// The bridge as a page sees it in a context of the client: one line, as the
// pages' describeBridge() writes it.
constexpr char kBridgeAsSeen[] =
    "say_yes=string:say yes"
    "|cefBrowserVersion=number:101:channel"
    "|cefBrowserProductVersion=string:2.0.0.0:version"
    "|cefBrowserCallback=undefined:undefined:callback"
    "|cefBrowserReload=function:reload";

}  // namespace korvac_test
