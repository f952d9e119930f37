#include "protocol/engine_command_line.h"

#include <cwctype>
#include <utility>

#include "protocol/quiet_engine.h"

namespace korvac::runtime {

// Switches that belong to this runtime or that it sets itself; every other
// switch of the process is handed to the engine. Whoever starts the client
// chooses its command line, so nothing there may open the engine's protocol
// to others (a port, a second pipe, allowed origins) or move its profile.
bool IsRuntimeSwitch(const std::wstring& name) {
  static const wchar_t* kOwn[] = {L"single-process", L"type",       L"user-data-dir",
                                  L"headless",       L"lang",       L"no-sandbox",
                                  L"remote-allow-origins"};
  for (const wchar_t* own : kOwn)
    if (name == own) return true;
  return name.rfind(L"remote-debugging-", 0) == 0;
}

std::wstring EngineLocale(std::wstring locale) {
  // "zh-cn" is how embedders write it; the engine wants "zh-CN".
  size_t dash = locale.find(L'-');
  if (dash != std::wstring::npos)
    for (size_t i = dash + 1; i < locale.size(); ++i) locale[i] = towupper(locale[i]);
  return locale;
}

CefRefPtr<CommandLineImpl> BuildEngineCommandLine(const EngineOptions& options,
                                                  CommandLineImpl& client) {
  CefRefPtr<CommandLineImpl> line = new CommandLineImpl();
  line->SetProgram(options.program);
  for (const wchar_t* s :
       {L"headless", L"disable-gpu", L"disable-quic", L"no-first-run",
        L"disable-background-networking", L"disable-component-update", L"disable-sync",
        L"disable-site-isolation-trials", L"disable-renderer-backgrounding",
        L"disable-background-timer-throttling", L"disable-backgrounding-occluded-windows",
        L"mute-audio", L"no-default-browser-check", L"disable-popup-blocking"})
    line->AppendSwitch(s);
  // The protocol runs on a pipe that only this runtime holds (see
  // EngineProcess): no port, which any local program could reach.
  line->AppendSwitch(L"remote-debugging-pipe");
  line->AppendSwitchWithValue(L"user-data-dir", options.profile);
  // Feature lists the runtime needs; a client's own lists are added to them.
  const std::pair<std::wstring, std::wstring> kFeatureLists[] = {
      // Sub-frames stay in their page's renderer, where the page target sees
      // them; and the engine keeps quiet (see quiet_engine.h).
      {L"disable-features", std::wstring(L"IsolateOrigins,site-per-process,") + kQuietDisabledFeatures},
      // Shared memory without cross-origin isolation, for the page bridge's
      // worker channel. This is a trade-off, not hidden: every page of the
      // engine can make shared memory (the bootstrap only takes the name
      // away, and a shared WebAssembly memory or a worker still gives it),
      // and with it the high-resolution timers that cross-origin isolation
      // exists to keep from pages that are not isolated. With site
      // isolation off (above), and one process in all under Wine, such a
      // timer may read side channels of whatever shares its process: the
      // page's other frames and sites. What it buys is the bridge's worker
      // channel, which keeps a bridge call under a millisecond.
      {L"enable-features", L"SharedArrayBuffer"},
  };
  for (auto& list : kFeatureLists) line->AppendSwitchWithValue(list.first, list.second);
  AppendQuietSwitches(line.get());
  line->AppendSwitchWithValue(L"log-level", L"3");
  if (!options.locale.empty()) {
    line->AppendSwitchWithValue(L"lang", EngineLocale(options.locale));
    line->AppendSwitchWithValue(L"accept-lang", EngineLocale(options.locale));
  }
  if (!options.user_agent.empty()) line->AppendSwitchWithValue(L"user-agent", options.user_agent);
  if (options.ignore_certificate_errors) line->AppendSwitch(L"ignore-certificate-errors");
  for (auto& s : client.SwitchList()) {
    if (IsRuntimeSwitch(s.first)) continue;
    std::wstring value = s.second;
    // A client's list joins the runtime's; an empty one leaves it whole
    // rather than adding an empty feature name.
    for (auto& list : kFeatureLists)
      if (s.first == list.first) value = value.empty() ? list.second : list.second + L"," + value;
    line->AppendSwitchWithValue(s.first, value);
  }
  // Under Wine, renderer processes that the engine forks after its start-up
  // die at once (SIGSEGV in the new renderer; the same engine run natively
  // does not), while the engine running its renderers in its own process
  // works. On Windows the engine keeps its usual process model.
  // There the engine's sandbox cannot work either: its renderers are no
  // processes of their own to confine (and Chromium's Linux sandbox refuses
  // a root user). On Windows the engine keeps its sandbox.
  if (options.under_wine) {
    line->AppendSwitch(L"single-process");
    line->AppendSwitch(L"no-sandbox");
  }
  // A blank first page, which the first browser takes over; without it the
  // engine opens its new-tab page.
  line->AppendArgument(L"about:blank");
  return line;
}

}  // namespace korvac::runtime
