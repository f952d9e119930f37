#pragma once

#include <windows.h>

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "include/cef_app.h"
#include "include/cef_client.h"
#include "include/cef_v8.h"
#include "tests/support/files.h"

namespace korvac::test {

// What the runtime did, as the test client saw it. Filled from the UI and
// renderer threads, read by the test on the UI thread.
class Recorder {
 public:
  void Event(const std::string& text);
  void Report(const std::string& key, const std::string& value);
  std::vector<std::string> Events();
  std::vector<std::string> Reports(const std::string& key);
  std::string LastReport(const std::string& key);
  bool HasReport(const std::string& key);
  bool HasEvent(const std::string& prefix);
  void Clear();

 private:
  std::mutex mutex_;
  std::vector<std::string> events_;
  std::multimap<std::string, std::string> reports_;
};

Recorder& Record();

// Milliseconds on the performance counter: now, and of a counter value the
// runtime hands out.
double Now();
double CounterToMs(long long counter);

// Runs the runtime's message loop until done() holds or timeout_ms passes;
// true when done() held.
bool RunUntil(const std::function<bool()>& done, DWORD timeout_ms);

// The page functions of the test client: report(key, value) records what the
// page saw; channel() gives 101; echo(x) returns x; add(a, b) sums;
// send(text) sends "msg_from_render" to the browser side.
class TestV8Handler : public CefV8Handler {
 public:
  bool Execute(const CefString& name, CefRefPtr<CefV8Value> object, const CefV8ValueList& arguments,
               CefRefPtr<CefV8Value>& retval, CefString& exception) override;
  IMPLEMENT_REFCOUNTING(TestV8Handler);
};

class TestApp : public CefApp, public CefBrowserProcessHandler, public CefRenderProcessHandler {
 public:
  explicit TestApp(int server_port) : port_(server_port) {}
  void OnBeforeCommandLineProcessing(const CefString& process_type,
                                     CefRefPtr<CefCommandLine> line) override;
  CefRefPtr<CefBrowserProcessHandler> GetBrowserProcessHandler() override { return this; }
  CefRefPtr<CefRenderProcessHandler> GetRenderProcessHandler() override { return this; }
  void OnContextInitialized() override;
  void OnBeforeChildProcessLaunch(CefRefPtr<CefCommandLine> line) override;
  void OnContextCreated(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                        CefRefPtr<CefV8Context> context) override;
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefProcessId source,
                                CefRefPtr<CefProcessMessage> message) override;

  bool context_initialized = false;
  std::string engine_command_line;
  // Started in front of the engine when set (the stand-in engine, say).
  std::string engine_wrapper;

 private:
  int port_;
  IMPLEMENT_REFCOUNTING(TestApp);
};

class TestHandler : public CefClient,
                    public CefDisplayHandler,
                    public CefLifeSpanHandler,
                    public CefLoadHandler,
                    public CefDownloadHandler {
 public:
  CefRefPtr<CefDisplayHandler> GetDisplayHandler() override { return this; }
  CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override { return this; }
  CefRefPtr<CefLoadHandler> GetLoadHandler() override { return this; }
  CefRefPtr<CefDownloadHandler> GetDownloadHandler() override { return this; }
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefProcessId source,
                                CefRefPtr<CefProcessMessage> message) override;

  void OnTitleChange(CefRefPtr<CefBrowser> browser, const CefString& title) override;
  bool OnBeforePopup(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, const CefString& url,
                     const CefString& frame_name, WindowOpenDisposition disposition,
                     bool user_gesture, const CefPopupFeatures& features, CefWindowInfo& info,
                     CefRefPtr<CefClient>& client, CefBrowserSettings& settings,
                     bool* no_javascript_access) override;
  void OnAfterCreated(CefRefPtr<CefBrowser> browser) override;
  bool DoClose(CefRefPtr<CefBrowser> browser) override;
  void OnBeforeClose(CefRefPtr<CefBrowser> browser) override;
  void OnLoadError(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, ErrorCode code,
                   const CefString& text, const CefString& url) override;
  void OnBeforeDownload(CefRefPtr<CefBrowser> browser, CefRefPtr<CefDownloadItem> item,
                        const CefString& suggested_name,
                        CefRefPtr<CefBeforeDownloadCallback> callback) override;
  void OnDownloadUpdated(CefRefPtr<CefBrowser> browser, CefRefPtr<CefDownloadItem> item,
                         CefRefPtr<CefDownloadItemCallback> callback) override;

  std::vector<CefRefPtr<CefBrowser>> browsers;
  bool quit_when_empty = false;
  bool show_error_page = true;
  std::wstring download_path;
  int popup_width = 0, popup_height = 0;

  IMPLEMENT_REFCOUNTING(TestHandler);
};

// Opens a browser on url at the given outer size; it appears in
// handler->browsers once the runtime reports it.
CefRefPtr<CefBrowser> OpenBrowser(CefRefPtr<TestHandler> handler, const std::string& url,
                                  int width = 800, int height = 600);
// Closes every browser of handler and waits for them to go.
void CloseAll(CefRefPtr<TestHandler> handler);

// The engine profile folder of a test program, unique per process.
std::wstring TestProfile(const wchar_t* name);
CefSettings TestSettings(const std::wstring& profile);

}  // namespace korvac::test
