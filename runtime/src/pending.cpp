// Entry points whose engine side is not written yet: they fail cleanly.
#include "include/cef_app.h"
#include "include/cef_browser.h"
#include "include/cef_client.h"
#include "include/cef_request_context.h"
#include "include/cef_task.h"
#include "include/cef_v8.h"

// Neither lookup yields a task runner. Callers receive a null CefRefPtr and must check it before
// posting through it.
CefRefPtr<CefTaskRunner> CefTaskRunner::GetForCurrentThread() { return nullptr; }
CefRefPtr<CefTaskRunner> CefTaskRunner::GetForThread(CefThreadId) { return nullptr; }
// CefCurrentlyOn answers false for every thread id. The posting functions report that no task was
// queued, and only the reference held by their parameter is released.
bool CefCurrentlyOn(CefThreadId) { return false; }
bool CefPostTask(CefThreadId, CefRefPtr<CefTask>) { return false; }
bool CefPostDelayedTask(CefThreadId, CefRefPtr<CefTask>, int64) { return false; }
// No V8 context is ever current or entered, and InContext is false, so code that needs a context
// takes its no-context path.
CefRefPtr<CefV8Context> CefV8Context::GetCurrentContext() { return nullptr; }
CefRefPtr<CefV8Context> CefV8Context::GetEnteredContext() { return nullptr; }
bool CefV8Context::InContext() { return false; }
// Every value factory returns null, CreateUndefined and CreateNull included. A null pointer here
// is therefore not the JavaScript null value.
CefRefPtr<CefV8Value> CefV8Value::CreateUndefined() { return nullptr; }
CefRefPtr<CefV8Value> CefV8Value::CreateNull() { return nullptr; }
CefRefPtr<CefV8Value> CefV8Value::CreateBool(bool) { return nullptr; }
CefRefPtr<CefV8Value> CefV8Value::CreateInt(int32) { return nullptr; }
CefRefPtr<CefV8Value> CefV8Value::CreateUInt(uint32) { return nullptr; }
CefRefPtr<CefV8Value> CefV8Value::CreateDouble(double) { return nullptr; }
CefRefPtr<CefV8Value> CefV8Value::CreateString(const CefString&) { return nullptr; }
CefRefPtr<CefV8Value> CefV8Value::CreateObject(CefRefPtr<CefV8Accessor>,
                                               CefRefPtr<CefV8Interceptor>) {
  return nullptr;
}
CefRefPtr<CefV8Value> CefV8Value::CreateArray(int) { return nullptr; }
CefRefPtr<CefV8Value> CefV8Value::CreateFunction(const CefString&, CefRefPtr<CefV8Handler>) {
  return nullptr;
}
// No global request context is available to pass to browser creation.
CefRefPtr<CefRequestContext> CefRequestContext::GetGlobalContext() { return nullptr; }
// Browser creation fails in both forms: CreateBrowser returns false and CreateBrowserSync returns
// null.
bool CefBrowserHost::CreateBrowser(const CefWindowInfo&, CefRefPtr<CefClient>, const CefString&,
                                   const CefBrowserSettings&, CefRefPtr<CefRequestContext>) {
  return false;
}
CefRefPtr<CefBrowser> CefBrowserHost::CreateBrowserSync(const CefWindowInfo&, CefRefPtr<CefClient>,
                                                        const CefString&, const CefBrowserSettings&,
                                                        CefRefPtr<CefRequestContext>) {
  return nullptr;
}
// By CEF's convention, -1 means this is the browser process and the caller should go on.
// CefInitialize then reports failure.
int CefExecuteProcess(const CefMainArgs&, CefRefPtr<CefApp>, void*) { return -1; }
bool CefInitialize(const CefMainArgs&, const CefSettings&, CefRefPtr<CefApp>, void*) {
  return false;
}
// These calls return immediately and do nothing. CefRunMessageLoop does not block, and the quit
// request has no loop to end.
void CefShutdown() {}
void CefDoMessageLoopWork() {}
void CefRunMessageLoop() {}
void CefQuitMessageLoop() {}
void CefSetOSModalLoop(bool) {}
void CefEnableHighDPISupport() {}
