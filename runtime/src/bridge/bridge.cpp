/*
 * Answers the page bridge's traffic on the runtime's side. A paused engine request that carries
 * the token-marked address is answered with Fetch.fulfillRequest, and any other paused request is
 * let go on. Calls that reach a bridge worker's protocol binding are answered by evaluating the
 * reply function in that worker. Both paths post a call's body to the renderer thread, where
 * HandleOnRenderer makes a frame's context on a "ctx" request or runs a handler on a "call"
 * request, then hands the text to a Reply closure. workers_ and open_calls_ are shared with the
 * reader and background threads under mutex_, and the context maps and waiting_contexts_ are left
 * to the renderer thread.
 */
#include "bridge/bridge.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

#include "bridge/bootstrap.js.h"
#include "bridge/bridge_worker.js.h"
#include "common/text.h"
#include "include/base/cef_logging.h"
#include "lifecycle/runtime.h"
#include "lifecycle/start_timeline.h"
#include "protocol/base64.h"

namespace korvac::runtime {
namespace {

// How long a document's context waits at most for the report of its commit.
constexpr int kCommitWaitMs = 500;

// The token is fixed for the Bridge's life. It follows kPathMarker in every address the bridge
// answers, and it ends the worker, binding and reply names. "%016llx" pads the 64-bit value to 16
// hex digits, which fits the 32-character buffer with its terminator.
std::string RandomToken() {
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  unsigned long long v =
      static_cast<unsigned long long>(counter.QuadPart) ^ (GetCurrentProcessId() * 2654435761ull);
  char text[32];
  snprintf(text, sizeof(text), "%016llx", v);
  return text;
}

// The answer that makes the page's call throw, for a call or an answer over
// its cap.
std::string TooLarge(const char* what) {
  // Same result shape Call gives when nothing is handled, plus an "ex" text.
  return Json{{"r", {{"t", "u"}}},
              {"ex", std::string("Korvac bridge: the ") + what + " is larger than the bridge carries"}}
      .dump();
}

// pos moves past the inserted text, so a replacement that contains `from` is never scanned again.
// For example, "@A@@A@" with "@A@"→"x" gives "xx" after two finds.
void ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
  for (size_t pos = 0; (pos = s.find(from, pos)) != std::string::npos; pos += to.size())
    s.replace(pos, from.size(), to);
}

}  // namespace

// Each Bridge draws its token once, so Script, WorkerSource and the names built from token_ agree
// for its whole life.
Bridge::Bridge() : token_(RandomToken()) {}

// Builds a call expression whose arguments are the binding and reply names as JSON string
// literals, e.g. (<worker script>)("__korvacCall_<token>","__korvacReply_<token>"). It is both
// served at the worker's address and embedded in the bootstrap.
std::string Bridge::WorkerSource() const {
  return std::string("(") + kBridgeWorkerScript + ")(" + Json(BindingName()).dump() + "," +
         Json(ReplyName()).dump() + ")";
}

std::string Bridge::Script() const {
  std::string script = kBootstrapScript;
  // The worker source goes in first as a quoted JSON string, so the replacements after it also
  // fill any placeholder that text carries.
  ReplaceAll(script, "@WORKER_SOURCE@", Json(WorkerSource()).dump());
  ReplaceAll(script, "@PATH@", kPathMarker);
  ReplaceAll(script, "@OPAQUE_ORIGIN@", kOpaqueOrigin);
  ReplaceAll(script, "@TOKEN@", token_);
  ReplaceAll(script, "@WORKER@", WorkerName());
  ReplaceAll(script, "@MAX_CALL@", std::to_string(kMaxCallCharacters));
  ReplaceAll(script, "@WAIT_MS@", std::to_string(kWorkerWaitMs));
  ReplaceAll(script, "@MAX_WORKER_CALL@", std::to_string(kMaxWorkerCallCharacters));
  ReplaceAll(script, "@SPIN_MS@", std::to_string(kSpinMs));
  ReplaceAll(script, "@WAIT_SUFFIX@", kWaitSuffix);
  return script;
}

// Returns silently when no Runtime exists. The body is base64-encoded because the protocol's
// fulfillRequest carries it that way, and no-store keeps each answer from being served again from
// a cache.
void Bridge::Fulfill(const std::string& session, const std::string& request_id, int status,
                     const std::string& body, const char* content_type) {
  Runtime* runtime = Runtime::Get();
  if (!runtime) return;
  // The worker's script may be started by a cross-origin isolated page.
  Json headers =
      Json::array({{{"name", "Content-Type"}, {"value", content_type}},
                   {{"name", "Access-Control-Allow-Origin"}, {"value", "*"}},
                   {{"name", "Cross-Origin-Embedder-Policy"}, {"value", "require-corp"}},
                   {{"name", "Cache-Control"}, {"value", "no-store"}}});
  runtime->devtools().Send("Fetch.fulfillRequest",
                           {{"requestId", request_id},
                            {"responseCode", status},
                            {"responseHeaders", headers},
                            {"body", Base64Encode(body)}},
                           session);
}

void Bridge::OnRequestPaused(CefRefPtr<BrowserImpl> browser, const Json& params,
                             const std::string& session) {
  std::string request_id = Str(params, "requestId");
  if (request_id.empty()) return;
  // A request paused at the response stage is a document's answer on its way in, not a bridge
  // call.
  if (params.contains("responseStatusCode") || params.contains("responseErrorReason")) {
    OnDocumentResponse(params, session);
    return;
  }
  const Json& request = Field(params, "request");
  std::string url = Str(request, "url");
  std::string frame_id = Str(params, "frameId");
  // Only an address that carries the marker followed by this Bridge's token is treated as the
  // bridge's.
  if (url.find(kPathMarker + token_) == std::string::npos) {
    // Not ours: requests of a discarded popup stay unanswered, any other goes on.
    Runtime::Get()->devtools().Send("Fetch.continueRequest", {{"requestId", request_id}}, session);
    return;
  }
  // The text right after marker and token must be exactly "/worker". For example,
  // ".../__korvac_bridge__/<token>/worker" matches, but ".../<token>/worker?x" does not, since
  // compare takes the whole remainder.
  if (Str(request, "method") == "GET" &&
      url.compare(url.find(kPathMarker + token_) + strlen(kPathMarker) + token_.size(),
                  std::string::npos, "/worker") == 0) {
    Fulfill(session, request_id, 200, WorkerSource(), "text/javascript; charset=utf-8");
    return;
  }
  if (Str(request, "method") != "POST") {
    Fulfill(session, request_id, 404, "{}");
    return;
  }
  // The wait suffix must end the URL. The size test keeps compare's start position inside the
  // string.
  const size_t suffix = strlen(kWaitSuffix);
  if (url.size() > suffix && url.compare(url.size() - suffix, suffix, kWaitSuffix) == 0) {
    HoldWait(browser, frame_id, session, request_id);
    return;
  }
  std::string body = Str(request, "postData");
  // The cap is in UTF-8 bytes: kMaxCallBytes allows three bytes per UTF-16 unit of the page's own
  // cap, plus 4096.
  if (body.size() > kMaxCallBytes) {
    Fulfill(session, request_id, 200, TooLarge("call"));
    return;
  }
  // The body is parsed only when the title marker appears. The page's request is answered before
  // the UI thread is told, so the page does not wait on the UI.
  if (!body.empty() && body.find("\"op\":\"title\"") != std::string::npos) {
    // Titles need no renderer work; answer at once and tell the UI thread.
    Json message = Parse(body);
    Fulfill(session, request_id, 200, "{}");
    // Only the frame whose id equals the browser's target id sets the browser's title.
    if (!message.is_discarded() && frame_id == browser->target_id()) {
      std::wstring title = Utf8ToWide(Str(message, "title"));
      Runtime::Get()->ui().Post([browser, title] { browser->OnTitle(title); });
    }
    return;
  }
  // The closure keeps what BridgeCallUnderWay returned for as long as any copy of the reply lives.
  Reply reply = [session, request_id, busy = browser->BridgeCallUnderWay()](
                    int status, const std::string& answer) {
    Fulfill(session, request_id, status, answer);
  };
  // A document of the web, not one that calls at the bridge's opaque
  // origin (an empty, data or other local document).
  const bool web_document = url.rfind(kOpaqueOrigin, 0) != 0;
  // may_create is true only on this request path, so only a page's request can make a context.
  Runtime::Get()->renderer().Post([this, browser, frame_id, body, reply, web_document] {
    HandleOnRenderer(browser, frame_id, body, true, reply, web_document);
  });
}

void Bridge::OnWorkerAttached(CefRefPtr<BrowserImpl> browser, const Json& params,
                              const std::string& parent_session) {
  std::string session = Str(params, "sessionId");
  if (session.empty()) return;
  const Json& info = Field(params, "targetInfo");
  // A worker is the bridge's own only if it is a plain worker titled with this token's worker
  // name.
  bool ours = Str(info, "type") == "worker" && Str(info, "title") == WorkerName();
  DevToolsClient& devtools = Runtime::Get()->devtools();
  if (ours) {
    {
      // The worker is recorded before its binding is added, so the first bindingCalled event of
      // the session finds it.
      std::lock_guard<std::mutex> lock(mutex_);
      workers_[session] = {browser, Str(info, "parentFrameId")};
    }
    devtools.Send("Runtime.addBinding", {{"name", BindingName()}}, session);
  }
  // Every attached worker paused waiting for a debugger is released, including one that is
  // detached right after.
  if (Bool(params, "waitingForDebugger"))
    devtools.Send("Runtime.runIfWaitingForDebugger", Json::object(), session);
  // The page's own workers run on without us.
  if (!ours) devtools.Send("Target.detachFromTarget", {{"sessionId", session}}, parent_session);
}

// Whatever is held for the worker's open call is answered outside the lock. The open call itself
// gets no answer, since its worker is gone.
void Bridge::OnWorkerDetached(const std::string& session) {
  HeldWait wait;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    workers_.erase(session);
    auto it = open_calls_.find(session);
    if (it == open_calls_.end()) return;
    wait = std::move(it->second.wait);
    open_calls_.erase(it);
  }
  wait.Release();
}

void Bridge::HeldWait::Release() const {
  // An empty request_id means no page request is held, and nothing is sent.
  if (!request_id.empty()) Fulfill(session, request_id, 200, "{}");
}

// The page spins about kSpinMs on shared memory, then sends its "?wait" request. It is held up to
// kWaitHoldMs (250 ms), or until the call's reply releases it sooner.
void Bridge::HoldWait(CefRefPtr<BrowserImpl> browser, const std::string& frame_id,
                      const std::string& session, const std::string& request_id) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& open : open_calls_) {
      OpenCall& call = open.second;
      // A page waits in one call at a time; a second wait is not held.
      if (call.browser_id != browser->GetIdentifier() || call.frame_id != frame_id ||
          !call.wait.request_id.empty())
        continue;
      call.wait = {session, request_id};
      std::string worker_session = open.first;
      unsigned long long id = call.call;
      // The timer carries the call's id, so it cannot release a wait that a later call of the same
      // worker holds.
      Runtime::Get()->background().Post(
          [this, worker_session, id] { ReleaseWait(worker_session, id); }, kWaitHoldMs);
      return;
    }
  }
  // The answer has gone out already (or the call never came): no waiting.
  Fulfill(session, request_id, 200, "{}");
}

void Bridge::ReleaseWait(const std::string& worker_session, unsigned long long call) {
  HeldWait wait;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = open_calls_.find(worker_session);
    // With call 7 answered and call 8 open in the same worker session, call 7's timer finds 8 here
    // and does nothing.
    if (it == open_calls_.end() || it->second.call != call) return;
    wait = std::move(it->second.wait);
    // A moved-from string is only valid but unspecified, so the wait is reset. This leaves
    // request_id empty, lets HoldWait hold the next wait and keeps the reply from answering it
    // twice.
    it->second.wait = {};
  }
  wait.Release();
}

bool Bridge::OnWorkerEvent(const std::string& method, const Json& params,
                           const std::string& session) {
  // Every other event of one of our workers is swallowed; the return value only says whether the
  // session belongs to the bridge.
  bool binding_call = method == "Runtime.bindingCalled" && Str(params, "name") == BindingName();
  long long context = Int(params, "executionContextId");
  // The page waits until the answer is written, so every call gets exactly
  // one: its own, or an empty one if its browser closes first (see
  // ReleaseCalls).
  Worker worker;
  unsigned long long call = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = workers_.find(session);
    if (it == workers_.end()) return false;
    if (!binding_call) return true;
    worker = it->second;
    call = ++last_call_;
    // The entry is written before the call is posted, so HoldWait, ReleaseCalls and
    // OnWorkerDetached can find it while the renderer works.
    open_calls_[session] = {call, context, worker.browser->GetIdentifier(), worker.frame_id, {}};
  }
  std::string body = Str(params, "payload");
  // The status is ignored because an evaluation carries none. Whichever of this reply,
  // ReleaseCalls or OnWorkerDetached erases the entry first is the only one that answers, because
  // each later one finds no entry or another call id.
  Reply reply = [this, session, call, context, busy = worker.browser->BridgeCallUnderWay()](
                    int, const std::string& answer) {
    HeldWait wait;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto it = open_calls_.find(session);
      if (it == open_calls_.end() || it->second.call != call) return;
      wait = std::move(it->second.wait);
      open_calls_.erase(it);
    }
    AnswerWorker(session, context, answer);
    wait.Release();
  };
  if (body.size() > kMaxCallBytes) {
    // An oversized call is answered through the reply, which also erases its open call.
    reply(200, TooLarge("call"));
    return true;
  }
  Runtime::Get()->renderer().Post([this, worker, body, reply] {
    HandleOnRenderer(worker.browser, worker.frame_id, body, false, reply);
  });
  return true;
}

void Bridge::AnswerWorker(const std::string& session, long long context,
                          const std::string& answer) {
  Runtime* runtime = Runtime::Get();
  if (!runtime) return;
  // The answer is passed as a JSON string literal, so the reply function receives text, e.g.
  // {"r":1} becomes __korvacReply_<token>("{\"r\":1}"). Invalid UTF-8 is replaced rather than
  // thrown on.
  std::string text = Json(answer).dump(-1, ' ', false, Json::error_handler_t::replace);
  runtime->devtools().Send("Runtime.evaluate",
                           {{"expression", ReplyName() + "(" + text + ")"}, {"contextId", context}},
                           session);
}

void Bridge::ReleaseCalls(int browser_id) {
  // Calls are collected under the lock and answered after it is released, so protocol sends never
  // run while mutex_ is held.
  std::map<std::string, OpenCall> released;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = open_calls_.begin(); it != open_calls_.end();) {
      if (it->second.browser_id == browser_id) {
        released.insert(*it);
        it = open_calls_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& c : released) {
    AnswerWorker(c.first, c.second.context, "{}");
    c.second.wait.Release();
  }
}

void Bridge::HandleOnRenderer(CefRefPtr<BrowserImpl> browser, const std::string& frame_id,
                              const std::string& body, bool may_create, const Reply& reply,
                              bool web_document, bool waited) {
  Json request = Parse(body);
  // Parse yields a discarded value on bad JSON. A valid non-object is refused too.
  if (request.is_discarded() || !request.is_object()) {
    LOG(WARNING) << "Bridge: ignored a malformed request";
    reply(400, "{}");
    return;
  }
  std::string op = Str(request, "op");
  Json answer;
  // A worker's call passes may_create false, so a "ctx" op from a worker falls through to the
  // unknown-request branch and gets a 400.
  if (op == "ctx" && may_create) {
    // A frame's next document asks for its context: the engine reports the
    // document's commit and passes on its first request by different ways,
    // and on a busy machine the request can come first. Its context waits
    // for the commit, briefly, so that OnContextCreated sees the frame at
    // the new document's address and never at the one before it.
    if (!waited) start_timeline::Mark("bridge context asked");
    // A resumed request (waited) skips the check, so even one that timed out makes its context.
    if (!waited && !CommitNoted(browser, frame_id, web_document)) {
      start_timeline::Mark("bridge context waits for its commit");
      WaitForCommit(browser, frame_id, body, reply, web_document);
      return;
    }
    answer = CreateContext(browser, frame_id);
    start_timeline::Mark("bridge context made");
  } else if (op == "call") {
    answer = Call(browser, frame_id, request);
  } else {
    LOG(WARNING) << "Bridge: ignored an unknown request";
    reply(400, "{}");
    return;
  }
  std::string text = answer.dump(-1, ' ', false, Json::error_handler_t::replace);
  // The cap is checked on the UTF-8 text actually sent, after replacement of invalid sequences.
  if (text.size() > kMaxAnswerBytes) {
    LOG(WARNING) << "Bridge: refused an answer of " << text.size() << " bytes";
    text = TooLarge("answer");
  }
  reply(200, text);
}

// Ids come from next_context_, start at 1 and are never reused. Replacing a frame's context
// releases the old one before the new one is announced.
Json Bridge::CreateContext(CefRefPtr<BrowserImpl> browser, const std::string& frame_id) {
  CefRefPtr<FrameImpl> frame = browser->FrameFor(frame_id);
  auto key = std::make_pair(browser->GetIdentifier(), frame_id);
  CefRefPtr<CefRenderProcessHandler> handler = Runtime::Get()->render_handler();
  auto old = frame_contexts_.find(key);
  if (old != frame_contexts_.end()) {
    // The frame's previous document is gone: its context ends first.
    CefRefPtr<V8ContextImpl> previous = contexts_[old->second];
    contexts_.erase(old->second);
    if (previous) {
      previous->Invalidate();
      if (handler) handler->OnContextReleased(browser.get(), frame.get(), previous.get());
    }
  }
  int id = next_context_++;
  CefRefPtr<V8ContextImpl> context = new V8ContextImpl(id, browser.get(), frame.get());
  contexts_[id] = context;
  frame_contexts_[key] = id;
  // Storing the frame's commit count lets CommitNoted count only commits after this context as
  // new.
  context_commits_[key] = frame->commits();
  if (handler) {
    // The handler sees the new context as current only while it runs.
    V8ContextImpl::SetCurrent(context.get());
    handler->OnContextCreated(browser.get(), frame.get(), context.get());
    V8ContextImpl::SetCurrent(nullptr);
  }
  // The definitions the handler made are sent back so the page defines them.
  return Json{{"ctx", id}, {"defs", context->TakeDefinitions()}};
}

Json Bridge::Call(CefRefPtr<BrowserImpl> browser, const std::string& frame_id,
                  const Json& request) {
  // A frame calls only its own document's functions: the engine names the
  // frame a call comes from, the call itself names the context, and a frame
  // that learnt the bridge's address must not pass for another one.
  int ctx = static_cast<int>(Int(request, "ctx"));
  auto own = frame_contexts_.find(std::make_pair(browser->GetIdentifier(), frame_id));
  if (own == frame_contexts_.end() || own->second != ctx) {
    LOG(WARNING) << "Bridge: refused a call for a context that is not its frame's";
    return Json{{"r", {{"t", "u"}}}};
  }
  auto it = contexts_.find(ctx);
  if (it == contexts_.end()) return Json{{"r", {{"t", "u"}}}};
  CefRefPtr<V8ContextImpl> context = it->second;
  // An unknown function id, or a value without a handler, gives the undefined result.
  CefRefPtr<V8ValueImpl> function = context->FindFunction(static_cast<int>(Int(request, "fn")));
  if (!function || !function->handler_) return Json{{"r", {{"t", "u"}}}};
  CefV8ValueList arguments;
  const Json& args = Field(request, "args");
  if (args.is_array())
    for (const Json& a : args) arguments.push_back(V8ValueImpl::Decode(a).get());
  // "self" chooses the global object as this; otherwise a fresh empty object is used.
  CefRefPtr<CefV8Value> self =
      Bool(request, "self")
          ? context->GetGlobal()
          : CefRefPtr<CefV8Value>(V8ValueImpl::Make(V8ValueImpl::Kind::Object).get());
  CefRefPtr<CefV8Value> retval;
  CefString exception;
  V8ContextImpl::SetCurrent(context.get());
  bool handled =
      function->handler_->Execute(function->function_name_, self, arguments, retval, exception);
  V8ContextImpl::SetCurrent(nullptr);
  Json answer = {{"r", {{"t", "u"}}}};
  if (handled) {
    if (!exception.empty()) answer["ex"] = exception.ToString();
    auto* value = dynamic_cast<V8ValueImpl*>(retval.get());
    // A return value that is not a V8ValueImpl leaves the result undefined.
    if (value) answer["r"] = value->Encode(context.get());
  }
  // Definitions made during the call go back with every answer, handled or not.
  answer["defs"] = context->TakeDefinitions();
  return answer;
}

void Bridge::WaitForCommit(CefRefPtr<BrowserImpl> browser, const std::string& frame_id,
                           const std::string& body, const Reply& reply, bool web_document) {
  // The commit's report posts a task after this one (OnCommitNoted), so a
  // commit noted since CommitNoted looked is not missed.
  const unsigned long long id = ++last_waiting_context_;
  waiting_contexts_.push_back({id, browser, frame_id, body, reply, web_document});
  // If OnCommitNoted resumes the request first, this timer finds no entry and does nothing.
  Runtime::Get()->renderer().Post([this, id] { ResumeContext(id, true); }, kCommitWaitMs);
}

void Bridge::OnCommitNoted(CefRefPtr<BrowserImpl> browser, const std::string& frame_id) {
  const int browser_id = browser->GetIdentifier();
  Runtime::Get()->renderer().Post([this, browser_id, frame_id] {
    // In order; a second request of the frame waits on for a commit after
    // the context the first one made, as it would have without waiting.
    std::vector<unsigned long long> ids;
    for (const WaitingContext& w : waiting_contexts_)
      if (w.browser->GetIdentifier() == browser_id && w.frame_id == frame_id) ids.push_back(w.id);
    for (unsigned long long id : ids) {
      auto it = std::find_if(waiting_contexts_.begin(), waiting_contexts_.end(),
                             [id](const WaitingContext& w) { return w.id == id; });
      if (it != waiting_contexts_.end() && CommitNoted(it->browser, frame_id, it->web_document))
        ResumeContext(id, false);
    }
  });
}

void Bridge::ResumeContext(unsigned long long id, bool timed_out) {
  auto it = std::find_if(waiting_contexts_.begin(), waiting_contexts_.end(),
                         [id](const WaitingContext& w) { return w.id == id; });
  if (it == waiting_contexts_.end()) return;  // gone on already
  // The entry is moved out and erased before it is handled, so a later timer or commit finds
  // nothing to resume.
  WaitingContext w = std::move(*it);
  waiting_contexts_.erase(it);
  if (timed_out) LOG(WARNING) << "Bridge: a frame's context is made without its commit reported";
  HandleOnRenderer(w.browser, w.frame_id, w.body, true, w.reply, w.web_document, true);
}

bool Bridge::CommitNoted(CefRefPtr<BrowserImpl> browser, const std::string& frame_id,
                         bool web_document) {
  // Example: a context made at 3 commits stores 3, and the frame then reaches 4, so this returns
  // true. With no stored count, a non-web document goes on at once, while a web one needs at least
  // one commit.
  const unsigned long long commits = browser->FrameFor(frame_id)->commits();
  auto made = context_commits_.find(std::make_pair(browser->GetIdentifier(), frame_id));
  if (made == context_commits_.end()) return !web_document || commits > 0;
  return commits != made->second;
}

// Returns null when the frame has no context, or when its id is no longer among the live contexts.
CefRefPtr<V8ContextImpl> Bridge::ContextForFrame(int browser_id, const std::string& frame_id) {
  auto it = frame_contexts_.find(std::make_pair(browser_id, frame_id));
  if (it == frame_contexts_.end()) return nullptr;
  auto c = contexts_.find(it->second);
  return c == contexts_.end() ? nullptr : c->second;
}

void Bridge::ForgetBrowser(int browser_id) {
  // A context request still waiting gets an empty answer: its page goes.
  std::vector<WaitingContext> dropped;
  for (auto it = waiting_contexts_.begin(); it != waiting_contexts_.end();) {
    if (it->browser->GetIdentifier() == browser_id) {
      dropped.push_back(std::move(*it));
      it = waiting_contexts_.erase(it);
    } else {
      ++it;
    }
  }
  // Waiting requests are answered after the loop, so the reply never runs while the vector is
  // being edited.
  for (const WaitingContext& w : dropped) w.reply(200, "{}");
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Removing the browser's workers means later binding events of their sessions return false
    // from OnWorkerEvent.
    for (auto it = workers_.begin(); it != workers_.end();)
      it = it->second.browser->GetIdentifier() == browser_id ? workers_.erase(it) : std::next(it);
  }
  for (auto it = frame_contexts_.begin(); it != frame_contexts_.end();) {
    if (it->first.first == browser_id) {
      auto c = contexts_.find(it->second);
      if (c != contexts_.end()) {
        // The contexts are invalidated and forgotten along with their commit counts, so a new
        // browser reusing the id starts with no record.
        c->second->Invalidate();
        contexts_.erase(c);
      }
      context_commits_.erase(it->first);
      it = frame_contexts_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace korvac::runtime
