// The bridge's sources added to a page's content security policies, in a
// header and in the <meta> elements of a document's head.
#include "bridge/content_policy.h"

#include <gtest/gtest.h>

namespace korvac::runtime {
namespace {

const std::string kPath = "/__korvac_bridge__/";
const std::string kOwn = "http://korvac.test/__korvac_bridge__/";
const std::string kOpaque = "http://korvac-bridge.invalid/__korvac_bridge__/";

BridgeSources Sources() {
  return BridgeSourcesFor("http://korvac.test/app/index.html?x#y", kPath,
                          "http://korvac-bridge.invalid");
}

TEST(ContentPolicyTest, SourcesAreTheBridgesPathOnTheDocumentsOwnOrigin) {
  struct Case {
    const char* url;
    std::vector<std::string> connect, worker;
  } cases[] = {
      {"http://korvac.test/app?x", {kOwn, kOpaque}, {kOwn}},
      {"HTTPS://User:pw@Korvac.Test:8443/", {"https://korvac.test:8443" + kPath, kOpaque},
       {"https://korvac.test:8443" + kPath}},
      {"http://[::1]:81/", {"http://[::1]:81" + kPath, kOpaque}, {"http://[::1]:81" + kPath}},
      // Anything that is not a plain origin adds only the opaque one.
      {"data:text/html,<p>", {kOpaque}, {}},
      {"about:blank", {kOpaque}, {}},
      {"http://a b;c/", {kOpaque}, {}},
      {"http:korvac.test", {kOpaque}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    BridgeSources s = BridgeSourcesFor(c.url, kPath, "http://korvac-bridge.invalid");
    EXPECT_EQ(s.connect, c.connect);
    EXPECT_EQ(s.worker, c.worker);
  }
}

TEST(ContentPolicyTest, OnlyRequestsAndWorkersGainTheBridgesSources) {
  const std::string both = kOwn + " " + kOpaque;
  struct Case {
    const char* policy;
    std::string expected;
  } cases[] = {
      // Falling back to default-src: directives of their own, copying it.
      {"default-src 'none'; script-src 'nonce-a'",
       "default-src 'none'; script-src 'nonce-a'; connect-src " + both +
           "; worker-src 'nonce-a' " + kOwn},
      {"default-src 'self' https://cdn.test",
       "default-src 'self' https://cdn.test; connect-src 'self' https://cdn.test " + both +
           "; worker-src 'self' https://cdn.test " + kOwn},
      {"child-src 'self'; connect-src 'none'",
       "child-src 'self'; connect-src " + both + "; worker-src 'self' " + kOwn},
      // Present: extended, 'none' dropped; names in any case; a repeated
      // directive is left alone, as the engine ignores it.
      {"CONNECT-SRC 'NONE'; Worker-Src 'none'; connect-src *",
       "connect-src " + both + "; worker-src " + kOwn + "; connect-src *"},
      // Nothing restricting requests or workers: unchanged, as written.
      {"img-src *;  style-src 'self' ;", "img-src *;  style-src 'self' ;"},
      {"", ""},
      {";;; ,", ";;; ,"},
      // A list of policies: each one extended on its own.
      {"img-src *, connect-src 'self'", "img-src *,connect-src 'self' " + both},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.policy);
    EXPECT_EQ(AddBridgeSources(c.policy, Sources()), c.expected);
  }
}

TEST(ContentPolicyTest, MetaPoliciesInTheHeadAreRewrittenInPlace) {
  const std::string both = kOwn + " " + kOpaque;
  const std::string rewritten = "\"connect-src " + both + "\"";
  struct Case {
    const char* html;
    bool changed;
    std::string expected;
  } cases[] = {
      {"<html><head><meta http-equiv=\"Content-Security-Policy\" content=\"connect-src 'none'\">"
       "</head><body>x</body></html>",
       true,
       "<html><head><meta http-equiv=\"Content-Security-Policy\" content=" + rewritten +
           "></head><body>x</body></html>"},
      // Any case, single quotes, character references, unquoted names.
      {"<HEAD><META HTTP-EQUIV=content-security-policy CONTENT='connect-src &#39;none&#x27;'/>",
       true, "<HEAD><META HTTP-EQUIV=content-security-policy CONTENT=" + rewritten + "/>"},
      // Two of them, the second found after the first one grew.
      {"<meta http-equiv=\"content-security-policy\" content=\"connect-src 'none'\">"
       "<meta charset=utf-8><meta http-equiv=\"content-security-policy\" content=\"img-src *; "
       "connect-src &quot;x&quot;\">",
       true,
       "<meta http-equiv=\"content-security-policy\" content=" + rewritten +
           "><meta charset=utf-8><meta http-equiv=\"content-security-policy\" content=\"img-src *; "
           "connect-src &quot;x&quot; " +
           both + "\">"},
      // Not policies, or not in the head: untouched.
      {"<meta http-equiv=refresh content=\"connect-src 'none'\"><metadata content=x>", false,
       "<meta http-equiv=refresh content=\"connect-src 'none'\"><metadata content=x>"},
      {"<head></head><body><meta http-equiv=content-security-policy content=\"connect-src 'none'\">",
       false,
       "<head></head><body><meta http-equiv=content-security-policy content=\"connect-src 'none'\">"},
      {"<meta http-equiv=content-security-policy content=\"img-src *\">", false,
       "<meta http-equiv=content-security-policy content=\"img-src *\">"},
      // Cut short anywhere: nothing changes, nothing breaks.
      {"<meta http-equiv=content-security-policy content=\"connect-src 'none'", false,
       "<meta http-equiv=content-security-policy content=\"connect-src 'none'"},
      {"<meta http-equiv=content-security-policy content=", false,
       "<meta http-equiv=content-security-policy content="},
      {"<meta", false, "<meta"},
      {"", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.html);
    std::string html = c.html;
    EXPECT_EQ(AddBridgeSourcesToMetaPolicies(&html, Sources()), c.changed);
    EXPECT_EQ(html, c.expected);
  }
}

}  // namespace
}  // namespace korvac::runtime
