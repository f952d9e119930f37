#pragma once

#include <string>
#include <vector>

namespace korvac::runtime {

// A page's Content-Security-Policy stays in force; only the bridge's own
// traffic is let through it. The engine reads a document's policies when its
// response arrives (header) and as its <head> is parsed (<meta http-equiv>),
// so the runtime adds the bridge's sources to both before the engine sees
// them, and nothing else. Plain C++, for the unit tests.
struct BridgeSources {
  std::vector<std::string> connect;  // the bridge's requests
  std::vector<std::string> worker;   // the bridge's worker script
};

// The sources for a document at `url`: the bridge's path on the document's
// own origin (http and https only) and on the address a document of an
// opaque origin uses. `path` is the bridge's path marker ("/.../").
BridgeSources BridgeSourcesFor(const std::string& url, const std::string& path,
                               const std::string& opaque_origin);

// A policy list (one header value: policies separated by commas) with the
// sources added wherever a policy restricts requests or workers: to
// connect-src and worker-src when present, otherwise as a directive of their
// own that copies the sources of the directive they fall back to.
std::string AddBridgeSources(const std::string& policies, const BridgeSources& sources);

// Rewrites the policies of the <meta http-equiv="Content-Security-Policy">
// elements in the head of an HTML document in place; false when it has none.
bool AddBridgeSourcesToMetaPolicies(std::string* html, const BridgeSources& sources);

}  // namespace korvac::runtime
