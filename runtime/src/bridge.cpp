/*
 * Connects page script in each frame to the client's renderer-side callbacks over XMLHttpRequest
 * POSTs that the runtime answers itself. Script() yields the bootstrap source with a path marker
 * and a per-Bridge token. The page posts JSON to that URL, DevTools Fetch interception hands the
 * paused requests to OnRequestPaused, and Fulfill answers them with Fetch.fulfillRequest. Title
 * reports are answered at once; 'ctx' and 'call' messages go through the renderer queue to
 * HandleOnRenderer. contexts_ maps context ids to contexts, and frame_contexts_ maps each (browser
 * id, frame id) to its current context id.
 */
#include "bridge.h"

#include <windows.h>

#include "base64.h"
#include "common/text.h"
#include "include/base/cef_logging.h"
#include "runtime.h"

namespace korvac::runtime {
namespace {

// Runs before any script of the document. It keeps its own references to
// the platform functions it needs, so page script that replaces them later
// cannot break the bridge. Definitions follow the runtime's property
// attributes: read-only, not enumerable, not deletable.
const char kBootstrap[] = R"JS((function () {
  'use strict';
  var W = window, X = W.XMLHttpRequest, P = X && X.prototype;
  if (!P) return;
  var apply = Reflect.apply, open = P.open, send = P.send, dp = Object.defineProperty;
  var parse = JSON.parse, json = JSON.stringify, isInt = Number.isInteger, Err = Error;
  var getText = Object.getOwnPropertyDescriptor(P, 'responseText').get;
  var getStatus = Object.getOwnPropertyDescriptor(P, 'status').get;
  var base = 'http://korvac-bridge.invalid';
  try { if (/^https?:/.test(location.origin)) base = location.origin; } catch (e) {}
  var url = base + '@PATH@@TOKEN@';
  function post(message, sync) {
    var x = new X();
    apply(open, x, ['POST', url, !sync]);
    try { apply(send, x, [json(message)]); } catch (e) { return null; }
    if (!sync || apply(getStatus, x, []) !== 200) return null;
    try { return parse(apply(getText, x, [])); } catch (e) { return null; }
  }
  var top = false;
  try { top = W === W.top; } catch (e) {}
  var answer = post({op: 'ctx', main: top}, true);
  if (!answer) return;
  var C = answer.ctx, made = {};
  function dec(d) {
    if (!d) return undefined;
    switch (d.t) {
      case 'n': return null;
      case 'b': case 'i': case 'd': case 's': return d.v;
      case 'x': return d.v === 'NaN' ? NaN : (d.v === 'Infinity' ? Infinity : -Infinity);
      case 'f': return fn(d);
      case 'o': var o = {}; define(o, d.p); return o;
      case 'a': var a = []; for (var i = 0; i < d.e.length; i++) a.push(dec(d.e[i])); return a;
    }
    return undefined;
  }
  function enc(v) {
    switch (typeof v) {
      case 'string': return {t: 's', v: v};
      case 'boolean': return {t: 'b', v: v};
      case 'number':
        if (isInt(v) && v >= -2147483648 && v <= 2147483647) return {t: 'i', v: v};
        return isFinite(v) ? {t: 'd', v: v} : {t: 'u'};
      case 'function': return {t: 'F'};
      case 'object': return v === null ? {t: 'n'} : {t: Array.isArray(v) ? 'a' : 'o'};
    }
    return {t: 'u'};
  }
  function define(target, defs) {
    if (!defs) return;
    for (var i = 0; i < defs.length; i++) {
      var d = defs[i];
      try {
        if (d.del) { delete target[d.k]; continue; }
        dp(target, d.k, {value: dec(d.v), writable: !(d.a & 1), enumerable: !(d.a & 2),
                         configurable: !(d.a & 4)});
      } catch (e) {}
    }
  }
  function fn(d) {
    if (made[d.id]) return made[d.id];
    var id = d.id;
    var f = function () {
      var args = [];
      for (var i = 0; i < arguments.length; i++) args.push(enc(arguments[i]));
      var r = post({op: 'call', ctx: C, fn: id, args: args, self: this === W}, true);
      if (!r) return undefined;
      define(W, r.defs);
      if (typeof r.ex === 'string') throw new Err(r.ex);
      return dec(r.r);
    };
    dp(f, 'name', {value: d.name});
    made[id] = f;
    return f;
  }
  define(W, answer.defs);
  if (top) {
    var last = null;
    var report = function () {
      var t = document.title || location.href;
      if (t === last) return;
      last = t;
      post({op: 'title', ctx: C, title: t}, false);
    };
    try {
      new MutationObserver(report).observe(document, {subtree: true, childList: true, characterData: true});
      document.addEventListener('DOMContentLoaded', report);
    } catch (e) {}
  }
})();)JS";

// Mixes the performance counter with the process id times a constant, then prints the 64-bit
// result as 16 zero-padded hex digits; for example, 255 becomes 00000000000000ff. The 32-byte
// buffer fits that and the terminator.
std::string RandomToken() {
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  unsigned long long v =
      static_cast<unsigned long long>(counter.QuadPart) ^ (GetCurrentProcessId() * 2654435761ull);
  char text[32];
  snprintf(text, sizeof(text), "%016llx", v);
  return text;
}

// Advancing past the inserted text means a replacement that itself contains from is not scanned
// again, so the loop ends.
void ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
  for (size_t pos = 0; (pos = s.find(from, pos)) != std::string::npos; pos += to.size())
    s.replace(pos, from.size(), to);
}

}  // namespace

Bridge::Bridge() : token_(RandomToken()) {}

// The bootstrap builds its URL from the page origin, or from a fallback host under .invalid when
// the origin is not http or https, followed by the marker and the token. OnRequestPaused
// recognizes a request by that marker-plus-token substring alone.
std::string Bridge::Script() const {
  std::string script = kBootstrap;
  ReplaceAll(script, "@PATH@", kPathMarker);
  ReplaceAll(script, "@TOKEN@", token_);
  return script;
}

// The Fetch domain takes the body base64-encoded. The wildcard CORS header lets the fallback-host
// URL answer pages of any origin, and no-store keeps answers out of the cache. With no runtime,
// the request is left paused.
void Bridge::Fulfill(const std::string& session, const std::string& request_id, int status,
                     const std::string& body) {
  Runtime* runtime = Runtime::Get();
  if (!runtime) return;
  Json headers =
      Json::array({{{"name", "Content-Type"}, {"value", "application/json; charset=utf-8"}},
                   {{"name", "Access-Control-Allow-Origin"}, {"value", "*"}},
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
  const Json& request = Field(params, "request");
  std::string url = Str(request, "url");
  std::string frame_id = Str(params, "frameId");
  if (url.find(kPathMarker + token_) == std::string::npos) {
    // Not ours: requests of a discarded popup stay unanswered, any other goes on.
    Runtime::Get()->devtools().Send("Fetch.continueRequest", {{"requestId", request_id}}, session);
    return;
  }
  if (Str(request, "method") != "POST") {
    Fulfill(session, request_id, 404, "{}");
    return;
  }
  std::string body = Str(request, "postData");
  // JSON.stringify writes no spaces, so a title message always contains "op":"title". The page
  // sends it asynchronously and ignores the answer.
  if (!body.empty() && body.find("\"op\":\"title\"") != std::string::npos) {
    // Titles need no renderer work; answer at once and tell the UI thread.
    Json message = Parse(body);
    Fulfill(session, request_id, 200, "{}");
    // Only the frame whose id equals the browser's target id updates the title, and the page
    // reports titles only from its top window. A message that fails to parse is still answered.
    if (!message.is_discarded() && frame_id == browser->target_id()) {
      std::wstring title = Utf8ToWide(Str(message, "title"));
      Runtime::Get()->ui().Post([browser, title] { browser->OnTitle(title); });
    }
    return;
  }
  // The strings are copied into the task because params lives only for this call. The request
  // stays paused until HandleOnRenderer fulfills it, so the page's synchronous XHR blocks
  // meanwhile.
  Runtime::Get()->renderer().Post([this, browser, session, request_id, frame_id, body] {
    HandleOnRenderer(browser, session, request_id, frame_id, body);
  });
}

void Bridge::HandleOnRenderer(CefRefPtr<BrowserImpl> browser, const std::string& session,
                              const std::string& request_id, const std::string& frame_id,
                              const std::string& body) {
  Json request = Parse(body);
  // A 400 makes the page's post() return null: for 'ctx' the bootstrap stops, and for 'call' the
  // function returns undefined.
  if (request.is_discarded() || !request.is_object()) {
    LOG(WARNING) << "Bridge: ignored a malformed request";
    Fulfill(session, request_id, 400, "{}");
    return;
  }
  std::string op = Str(request, "op");
  Json answer;
  if (op == "ctx") {
    answer = CreateContext(browser, frame_id);
  } else if (op == "call") {
    answer = Call(request);
  } else {
    LOG(WARNING) << "Bridge: ignored an unknown request";
    Fulfill(session, request_id, 400, "{}");
    return;
  }
  // Compact dump that replaces invalid UTF-8 instead of throwing, so a bad string from a handler
  // still yields an answer.
  Fulfill(session, request_id, 200, answer.dump(-1, ' ', false, Json::error_handler_t::replace));
}

// Gives the frame's new document a fresh context, first invalidating and releasing the one its
// previous document had, so OnContextReleased comes before the new OnContextCreated.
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
  // Ids come from a counter and are not reused, so a call carrying the previous document's id
  // misses in Call. Example: a reload replaces context 3 with 4, and a late call with ctx 3 gets
  // undefined.
  int id = next_context_++;
  CefRefPtr<V8ContextImpl> context = new V8ContextImpl(id, browser.get(), frame.get());
  contexts_[id] = context;
  frame_contexts_[key] = id;
  if (handler) {
    // Current only for the callback, so the handler sees this context as current while it defines
    // values.
    V8ContextImpl::SetCurrent(context.get());
    handler->OnContextCreated(browser.get(), frame.get(), context.get());
    V8ContextImpl::SetCurrent(nullptr);
  }
  // The bootstrap applies defs to window before any of the document's own script runs.
  return Json{{"ctx", id}, {"defs", context->TakeDefinitions()}};
}

// Answers {r, ex?, defs}, where r is a value descriptor and {t:'u'} means undefined; an unknown
// context or function gets undefined with no defs.
Json Bridge::Call(const Json& request) {
  auto it = contexts_.find(static_cast<int>(Int(request, "ctx")));
  if (it == contexts_.end()) return Json{{"r", {{"t", "u"}}}};
  CefRefPtr<V8ContextImpl> context = it->second;
  CefRefPtr<V8ValueImpl> function = context->FindFunction(static_cast<int>(Int(request, "fn")));
  if (!function || !function->handler_) return Json{{"r", {{"t", "u"}}}};
  CefV8ValueList arguments;
  const Json& args = Field(request, "args");
  if (args.is_array())
    for (const Json& a : args) arguments.push_back(V8ValueImpl::Decode(a).get());
  // The page sends self as true when it called with this equal to window. Any other receiver
  // becomes a fresh empty object, since the page never sends object contents.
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
  // An unhandled call gives undefined. The page applies defs before throwing Error(ex), so
  // definitions made before the exception still take effect.
  if (handled) {
    if (!exception.empty()) answer["ex"] = exception.ToString();
    auto* value = dynamic_cast<V8ValueImpl*>(retval.get());
    // A retval the runtime did not create, or no retval at all, leaves r undefined.
    if (value) answer["r"] = value->Encode(context.get());
  }
  answer["defs"] = context->TakeDefinitions();
  return answer;
}

CefRefPtr<V8ContextImpl> Bridge::ContextForFrame(int browser_id, const std::string& frame_id) {
  auto it = frame_contexts_.find(std::make_pair(browser_id, frame_id));
  if (it == frame_contexts_.end()) return nullptr;
  auto c = contexts_.find(it->second);
  return c == contexts_.end() ? nullptr : c->second;
}

// Invalidates and drops every context of the browser. The iterator is taken from erase, so
// removing entries mid-loop keeps the walk valid.
void Bridge::ForgetBrowser(int browser_id) {
  for (auto it = frame_contexts_.begin(); it != frame_contexts_.end();) {
    if (it->first.first == browser_id) {
      auto c = contexts_.find(it->second);
      if (c != contexts_.end()) {
        c->second->Invalidate();
        contexts_.erase(c);
      }
      it = frame_contexts_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace korvac::runtime
