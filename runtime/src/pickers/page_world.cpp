/*
 * Gives the browser's pages an isolated script world with a private binding, and turns binding
 * calls into messages handled on the UI thread. Attach registers the binding and then the world's
 * scripts for new documents. OnSessionEvent, on the reader thread, tracks which execution contexts
 * belong to the world and in which frame, under mutex_. It accepts binding calls only from those
 * contexts, parses them and posts the handler for their "k" kind. Evaluate runs an expression in a
 * frame's newest world context through the devtools connection. The world and binding names share
 * one random suffix per process, so page scripts cannot know them in advance.
 */
#include "pickers/page_world.h"

#include <windows.h>
#include <bcrypt.h>

#include <cstdio>

#include "browser/browser_impl.h"
#include "include/base/cef_logging.h"
#include "lifecycle/runtime.h"

namespace korvac::runtime {
namespace {

// 8 bytes become 16 lowercase hex digits. If the system generator fails, the bytes of the
// performance counter are used instead.
std::string RandomSuffix() {
  unsigned char bytes[8] = {};
  if (BCryptGenRandom(nullptr, bytes, sizeof(bytes), BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0) {
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    memcpy(bytes, &counter, sizeof(bytes));
  }
  std::string out;
  char hex[3];
  for (unsigned char b : bytes) {
    snprintf(hex, sizeof(hex), "%02x", b);
    out += hex;
  }
  return out;
}

// Initialised once per process, so Name and BindingName always share the same suffix.
const std::string& Suffix() {
  static const std::string suffix = RandomSuffix();
  return suffix;
}

// The search continues after the inserted text, so a replacement that contains the search text is
// not replaced again.
void ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
  for (size_t pos = 0; (pos = s.find(from, pos)) != std::string::npos; pos += to.size())
    s.replace(pos, from.size(), to);
}

}  // namespace

const std::string& PageWorld::Name() {
  static const std::string name = "korvac-world-" + Suffix();
  return name;
}

const std::string& PageWorld::BindingName() {
  static const std::string name = "__korvacWorld_" + Suffix();
  return name;
}

// Scripts refer to the binding as "@BINDING@". AddScript must run before Attach, which sends only
// the scripts already stored.
void PageWorld::AddScript(std::string source) {
  ReplaceAll(source, "@BINDING@", BindingName());
  scripts_.push_back(std::move(source));
}

// One handler per kind. Registering the same kind again replaces the earlier handler.
void PageWorld::Handle(const std::string& kind, Handler handler) {
  handlers_[kind] = std::move(handler);
}

void PageWorld::Attach(bool in_current_document) {
  // The binding first, so the scripts find it in the first document.
  browser_->SendCommand("Runtime.addBinding",
                        {{"name", BindingName()}, {"executionContextName", Name()}});
  for (const std::string& script : scripts_)
    browser_->SendCommand("Page.addScriptToEvaluateOnNewDocument",
                          {{"source", script},
                           {"worldName", Name()},
                           {"runImmediately", in_current_document}});
}

// Reader thread. It returns true only for events that belong to the world alone: its own context
// creation and calls to its own binding.
bool PageWorld::OnSessionEvent(const std::string& method, const Json& params) {
  if (method == "Runtime.executionContextCreated") {
    const Json& context = Field(params, "context");
    const Json& aux = Field(context, "auxData");
    // Contexts named otherwise, and the frame's default context, are left to others.
    if (Str(context, "name") != Name() || Bool(aux, "isDefault")) return false;
    // Events of the page's session are of its frames alone.
    std::string frame = Str(aux, "frameId");
    if (frame.empty()) return true;
    std::lock_guard<std::mutex> lock(mutex_);
    contexts_[static_cast<int>(Int(context, "id"))] = frame;
    return true;
  }
  if (method == "Runtime.executionContextDestroyed") {
    std::lock_guard<std::mutex> lock(mutex_);
    contexts_.erase(static_cast<int>(Int(params, "executionContextId")));
    return false;  // the page's own contexts are the browser's business
  }
  if (method == "Runtime.executionContextsCleared") {
    std::lock_guard<std::mutex> lock(mutex_);
    contexts_.clear();
    return false;
  }
  // Calls to any other binding are not the world's, so they pass on.
  if (method != "Runtime.bindingCalled" || Str(params, "name") != BindingName()) return false;

  Message message;
  message.context = static_cast<int>(Int(params, "executionContextId"));
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = contexts_.find(message.context);
    // The binding exists in every context, so a call from a context the world does not know is
    // dropped but still consumed.
    if (it == contexts_.end()) {
      LOG(WARNING) << "A message for the runtime's page world came from outside it";
      return true;
    }
    message.frame_id = it->second;
  }
  const Json& payload = Field(params, "payload");
  // A payload over kMaxMessageBytes, or one that is not a string, is dropped before parsing.
  if (!payload.is_string() || payload.get_ref<const std::string&>().size() > kMaxMessageBytes) {
    LOG(WARNING) << "A message of the runtime's page world was too large and was dropped";
    return true;
  }
  message.body = Parse(payload.get<std::string>());
  message.kind = Str(message.body, "k");
  auto handler = handlers_.find(message.kind);
  // Messages of an unregistered kind are consumed without effect.
  if (handler == handlers_.end()) return true;
  Handler run = handler->second;
  // The browser outlives the handlers' work on its message.
  CefRefPtr<BrowserImpl> keep(browser_);
  // The handler is copied out of the map, so the posted task does not depend on handlers_ later
  // on.
  Runtime::Get()->ui().Post([keep, run, message] { run(message); });
  return true;
}

// Context ids are compared as numbers, and the largest id for the frame is taken as the newest.
// The result is 0 when the frame has no context.
int PageWorld::ContextOf(const std::string& frame_id) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The newest context of the frame: an old one's destruction may be late.
  int found = 0;
  for (const auto& c : contexts_)
    if (c.second == frame_id && c.first > found) found = c.first;
  return found;
}

void PageWorld::Evaluate(const std::string& frame_id, const std::string& expression,
                         bool by_value, Result done, bool user_gesture) {
  Runtime* runtime = Runtime::Get();
  const int context = ContextOf(frame_id);
  const std::string session = browser_->session();
  // With no runtime, no context, no session or a dead engine, done receives an error at once, and
  // nothing is sent.
  if (!runtime || !context || session.empty() || !runtime->engine_alive()) {
    if (done) done(Json(), Json{{"message", "the frame has no runtime world"}});
    return;
  }
  Json params = {{"expression", expression}, {"contextId", context}, {"returnByValue", by_value}};
  if (user_gesture) params["userGesture"] = true;
  // If Send refuses, done is given the error here, so the callback runs exactly once whether or
  // not the call was sent.
  if (!runtime->devtools().Send("Runtime.evaluate", params, session, done) && done)
    done(Json(), Json{{"message", "the engine is gone"}});
}

}  // namespace korvac::runtime
