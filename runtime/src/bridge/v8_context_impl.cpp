/*
 * Implements a page context that queues writes to its global object as JSON definitions and keeps
 * a table of client functions handed to the page by numeric id. The current context is a
 * per-thread pointer that Enter sets and Exit clears. The library's static context queries read
 * that pointer.
 */
#include "bridge/v8_context_impl.h"

#include "common/text.h"

namespace korvac::runtime {
namespace {

// A raw pointer, so it holds no reference to the context.
thread_local V8ContextImpl* t_current = nullptr;

}  // namespace

V8ContextImpl::V8ContextImpl(int id, CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame)
    : id_(id), browser_(browser), frame_(frame) {
  global_ = V8ValueImpl::MakeGlobal(this);
}

// The swap hands back everything queued so far, in order, and leaves the queue empty for the next
// answer.
Json V8ContextImpl::TakeDefinitions() {
  Json out = Json::array();
  out.swap(definitions_);
  return out;
}

void V8ContextImpl::Define(const std::wstring& key, CefRefPtr<V8ValueImpl> value, int attribute) {
  definitions_.push_back({{"k", WideToUtf8(key)}, {"a", attribute}, {"v", value->Encode(this)}});
}

void V8ContextImpl::Delete(const std::wstring& key) {
  definitions_.push_back({{"k", WideToUtf8(key)}, {"del", true}});
}

// The same function object always gets the same id. Ids start at 1 and are never removed, so 0,
// which Encode sends when it has no context, never names a registered function.
int V8ContextImpl::RegisterFunction(CefRefPtr<V8ValueImpl> function) {
  auto it = function_ids_.find(function.get());
  if (it != function_ids_.end()) return it->second;
  int id = static_cast<int>(functions_.size()) + 1;
  functions_[id] = function;
  function_ids_[function.get()] = id;
  return id;
}

CefRefPtr<V8ValueImpl> V8ContextImpl::FindFunction(int id) {
  auto it = functions_.find(id);
  return it == functions_.end() ? nullptr : it->second;
}

bool V8ContextImpl::Enter() {
  SetCurrent(this);
  return true;
}

bool V8ContextImpl::Exit() {
  // Exit clears the pointer only when this context is current, so exiting a context that was never
  // entered leaves another current one in place.
  if (t_current == this) SetCurrent(nullptr);
  return true;
}

bool V8ContextImpl::Eval(const CefString&, const CefString&, int, CefRefPtr<CefV8Value>& retval,
                         CefRefPtr<CefV8Exception>& exception) {
  // The page is paused inside the bridge call while handlers run, so its
  // script cannot be evaluated synchronously from here.
  retval = nullptr;
  exception = nullptr;
  return false;
}

CefRefPtr<V8ContextImpl> V8ContextImpl::Current() { return t_current; }
void V8ContextImpl::SetCurrent(V8ContextImpl* context) { t_current = context; }

}  // namespace korvac::runtime

CefRefPtr<CefV8Context> CefV8Context::GetCurrentContext() {
  return korvac::runtime::V8ContextImpl::Current().get();
}
// The entered context is the current one; no separate stack is kept.
CefRefPtr<CefV8Context> CefV8Context::GetEnteredContext() { return GetCurrentContext(); }
bool CefV8Context::InContext() { return korvac::runtime::V8ContextImpl::Current() != nullptr; }
