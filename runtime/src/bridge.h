#pragma once

#include <map>
#include <string>
#include <utility>

#include "browser_impl.h"
#include "json_util.h"
#include "v8_context_impl.h"

namespace korvac::runtime {

// The page bridge. A bootstrap script runs first in every new document of
// every frame and asks the runtime, by a synchronous request to a reserved
// address that the runtime intercepts in the engine (no socket), for the
// properties to define; bridge functions call back the same way. The
// handlers run on the renderer thread while the page waits for the answer.
class Bridge {
 public:
  static constexpr const char* kPathMarker = "/__korvac_bridge__/";

  Bridge();
  std::string Script() const;
  std::string UrlPattern() const { return std::string("*") + kPathMarker + "*"; }

  // Reader thread: a paused request of a browser's session.
  void OnRequestPaused(CefRefPtr<BrowserImpl> browser, const Json& params,
                       const std::string& session);

  // Renderer thread.
  CefRefPtr<V8ContextImpl> ContextForFrame(int browser_id, const std::string& frame_id);
  void ForgetBrowser(int browser_id);

 private:
  void HandleOnRenderer(CefRefPtr<BrowserImpl> browser, const std::string& session,
                        const std::string& request_id, const std::string& frame_id,
                        const std::string& body);
  Json CreateContext(CefRefPtr<BrowserImpl> browser, const std::string& frame_id);
  Json Call(const Json& request);
  static void Fulfill(const std::string& session, const std::string& request_id, int status,
                      const std::string& body);

  std::string token_;
  // Renderer thread only.
  std::map<int, CefRefPtr<V8ContextImpl>> contexts_;
  std::map<std::pair<int, std::string>, int> frame_contexts_;
  int next_context_ = 1;
};

}  // namespace korvac::runtime
