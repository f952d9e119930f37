#include "protocol/quiet_engine.h"

namespace korvac::runtime {
namespace {

// An address the engine's network stack refuses before it opens a socket:
// port 1 is on its list of ports it never connects to. No name to resolve,
// no packet sent.
constexpr wchar_t kNowhere[] = L"https://127.0.0.1:1";

}  // namespace

const wchar_t kQuietDisabledFeatures[] =
    L"NetworkTimeServiceQuerying,OptimizationHints,OptimizationHintsFetching,"
    L"OptimizationGuideModelDownloading,HttpsUpgrades";

void AppendQuietSwitches(CommandLineImpl* line) {
  // Two services go on although background networking and component updates
  // are switched off, and no feature or preference of the engine stops them
  // for good (watched on a loopback server that all host names map to):
  // - the component updater still installs some components on demand (the
  //   on-device model manifest, at start-up) and checks them a minute later;
  //   its update server is moved nowhere;
  // - the account list of the sign-in cookies is fetched at start-up and
  //   again with growing pauses, even with sign-in disallowed in the
  //   profile; the sign-in server the engine itself talks to is moved
  //   nowhere. Pages reach that server as before.
  line->AppendSwitchWithValue(L"component-updater", std::wstring(L"url-source=") + kNowhere);
  line->AppendSwitchWithValue(L"gaia-url", kNowhere);
}

}  // namespace korvac::runtime
