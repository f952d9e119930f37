// A document's content security policies let the bridge's own traffic
// through, and nothing else: the engine is asked to show the runtime every
// document's response before it takes it, and the bridge's sources are added
// to the policies of its headers and of its head.
#include <algorithm>
#include <vector>

#include "bridge/bridge.h"
#include "bridge/content_policy.h"
#include "include/base/cef_logging.h"
#include "lifecycle/runtime.h"
#include "protocol/base64.h"

namespace korvac::runtime {
namespace {

bool NameIs(const Json& header, const char* name) {
  return _stricmp(Str(header, "name").c_str(), name) == 0;
}

bool IsHtml(const Json& headers) {
  for (const Json& h : headers) {
    if (!NameIs(h, "Content-Type")) continue;
    std::string type = Str(h, "value");
    type.erase(0, type.find_first_not_of(" \t"));
    return _strnicmp(type.c_str(), "text/html", 9) == 0 ||
           _strnicmp(type.c_str(), "application/xhtml+xml", 21) == 0;
  }
  return false;
}

}  // namespace

void Bridge::OnDocumentResponse(const Json& params, const std::string& session) {
  Runtime* runtime = Runtime::Get();
  std::string request_id = Str(params, "requestId");
  auto go_on = [runtime, request_id, session] {
    runtime->devtools().Send("Fetch.continueRequest", {{"requestId", request_id}}, session);
  };
  const Json& headers = Field(params, "responseHeaders");
  long long status = Int(params, "responseStatusCode");
  // A failed response and a redirection carry no document.
  if (!headers.is_array() || params.contains("responseErrorReason") ||
      (status >= 300 && status < 400)) {
    go_on();
    return;
  }
  bool header_policy = std::any_of(headers.begin(), headers.end(), [](const Json& h) {
    return NameIs(h, "Content-Security-Policy");
  });
  bool html = IsHtml(headers);
  if (!header_policy && !html) {
    go_on();
    return;
  }
  BridgeSources sources =
      BridgeSourcesFor(Str(Field(params, "request"), "url"), kPathMarker, kOpaqueOrigin);
  Json rewritten = Json::array();
  bool changed = false;
  for (const Json& h : headers) {
    // The body is handed back decoded, and its length follows from it.
    if (NameIs(h, "Content-Encoding") || NameIs(h, "Content-Length") ||
        NameIs(h, "Transfer-Encoding"))
      continue;
    Json copy = h;
    if (NameIs(h, "Content-Security-Policy")) {
      std::string policy = AddBridgeSources(Str(h, "value"), sources);
      changed = changed || policy != Str(h, "value");
      copy["value"] = policy;
    }
    rewritten.push_back(std::move(copy));
  }
  // The engine takes a document's policies from the response as it arrives,
  // so changed headers need the response handed back whole; and a <meta>
  // policy can only be seen in the body.
  runtime->devtools().Send(
      "Fetch.getResponseBody", {{"requestId", request_id}}, session,
      [=](const Json& result, const Json& error) {
        Runtime* r = Runtime::Get();
        if (!r) return;
        std::string body;
        if (!error.is_null() ||
            (Bool(result, "base64Encoded") ? !Base64Decode(Str(result, "body"), &body)
                                           : (body = Str(result, "body"), false))) {
          LOG(WARNING) << "A document's response could not be read; it goes on unchanged";
          go_on();
          return;
        }
        bool meta = html && AddBridgeSourcesToMetaPolicies(&body, sources);
        if (!changed && !meta) {
          go_on();
          return;
        }
        Json fulfil = {{"requestId", request_id},
                       {"responseCode", status},
                       {"responseHeaders", rewritten},
                       {"body", Base64Encode(body)}};
        std::string phrase = Str(params, "responseStatusText");
        if (!phrase.empty()) fulfil["responsePhrase"] = phrase;
        r->devtools().Send("Fetch.fulfillRequest", fulfil, session);
      });
}

}  // namespace korvac::runtime
