#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "bridge/v8_context_impl.h"
#include "browser/browser_impl.h"
#include "protocol/json_util.h"

namespace korvac::runtime {

// The page bridge. A bootstrap script runs first in every new document of
// every frame and asks the runtime, by a synchronous request to a reserved
// address that the runtime intercepts in the engine (no socket), for the
// properties to define. Bridge functions call back the same way until the
// document's bridge worker runs, then through it: the worker reaches the
// runtime by a protocol binding and the page waits on memory it shares with
// the worker, which takes a fraction of a request's time. The handlers run
// on the renderer thread while the page waits for the answer.
class Bridge {
 public:
  static constexpr const char* kPathMarker = "/__korvac_bridge__/";
  // Bounds of a call. Every call and answer is copied a few times on its way
  // (protocol message, JSON, the page's string), and a message the engine
  // cannot carry would be lost; so a call's text is capped in the page (in
  // UTF-16 units) and again here (in UTF-8 bytes: a page may bypass its
  // bootstrap), and so is an answer. Either makes the page's call throw.
  static constexpr size_t kMaxCallCharacters = 8u << 20;
  static constexpr size_t kMaxCallBytes = 3 * kMaxCallCharacters + 4096;
  static constexpr size_t kMaxAnswerBytes = 8u << 20;
  // Longer calls are requests even once the worker runs.
  static constexpr size_t kMaxWorkerCallCharacters = 1u << 20;
  // How long a page waits on its bridge worker for an answer (the handler
  // included) before its call fails instead of freezing every window.
  static constexpr int kWorkerWaitMs = 20000;
  // How long the page watches the shared memory for an answer before it
  // waits in a request instead (longer than nearly every call takes, even
  // on a busy machine: a request costs some milliseconds more), and how
  // long the runtime holds such a request while the answer is not ready
  // (the page then checks its deadline and waits again).
  static constexpr int kSpinMs = 10;
  static constexpr int kWaitHoldMs = 250;
  // Marks a waiting request's address.
  static constexpr const char* kWaitSuffix = "?wait";

  Bridge();
  std::string Script() const;
  std::string UrlPattern() const { return std::string("*") + kPathMarker + "*"; }
  // The document's bridge worker, the protocol binding it calls the runtime
  // through and the function the runtime answers it with.
  std::string WorkerName() const { return "korvac-bridge-" + token_; }
  std::string BindingName() const { return "__korvacCall_" + token_; }
  std::string ReplyName() const { return "__korvacReply_" + token_; }
  std::string WorkerSource() const;
  // Where a document of an opaque origin sends its requests.
  static constexpr const char* kOpaqueOrigin = "http://korvac-bridge.invalid";

  // Reader thread: a paused request of a browser's session (a bridge
  // request, or a document's response on its way to the engine).
  void OnRequestPaused(CefRefPtr<BrowserImpl> browser, const Json& params,
                       const std::string& session);
  // Reader thread: a worker attached to a browser's page (the parent
  // session); the bridge's own are kept, any other is let go.
  void OnWorkerAttached(CefRefPtr<BrowserImpl> browser, const Json& params,
                        const std::string& parent_session);
  void OnWorkerDetached(const std::string& session);
  // Reader thread: an event of a session that is not a page's; false when
  // the session is not one of the bridge's workers either.
  bool OnWorkerEvent(const std::string& method, const Json& params, const std::string& session);

  // Reader thread: the engine reported a commit of the frame, which the
  // frame has counted; a context request of the frame that waits for it
  // goes on.
  void OnCommitNoted(CefRefPtr<BrowserImpl> browser, const std::string& frame_id);

  // Any thread: the calls of a browser's pages that are still waiting get an
  // empty answer, so no page waits on a runtime that will not answer it any
  // more; their own answers, if they come, are dropped.
  void ReleaseCalls(int browser_id);

  // Renderer thread.
  CefRefPtr<V8ContextImpl> ContextForFrame(int browser_id, const std::string& frame_id);
  void ForgetBrowser(int browser_id);

 private:
  using Reply = std::function<void(int status, const std::string& answer)>;
  // A context is made only on a request, which names its frame; one that
  // has waited for its frame's commit (`waited`) is made without looking
  // again.
  void HandleOnRenderer(CefRefPtr<BrowserImpl> browser, const std::string& frame_id,
                        const std::string& body, bool may_create, const Reply& reply,
                        bool web_document = false, bool waited = false);
  // A context request waits for its frame's commit, at most kCommitWaitMs;
  // ResumeContext goes on with a waiting one, if it still waits.
  void WaitForCommit(CefRefPtr<BrowserImpl> browser, const std::string& frame_id,
                     const std::string& body, const Reply& reply, bool web_document);
  void ResumeContext(unsigned long long id, bool timed_out);
  // Whether the engine has reported a commit of the frame since its last
  // context was made. For a frame without one, whether it has reported any,
  // if the document is one of the web: a frame's first, empty document has
  // no commit reported.
  bool CommitNoted(CefRefPtr<BrowserImpl> browser, const std::string& frame_id,
                   bool web_document);
  Json CreateContext(CefRefPtr<BrowserImpl> browser, const std::string& frame_id);
  Json Call(CefRefPtr<BrowserImpl> browser, const std::string& frame_id, const Json& request);
  void AnswerWorker(const std::string& session, long long context, const std::string& answer);
  // Reader thread: a frame's page waits for its call in the worker; held
  // until the call is answered, or kWaitHoldMs.
  void HoldWait(CefRefPtr<BrowserImpl> browser, const std::string& frame_id,
                const std::string& session, const std::string& request_id);
  void ReleaseWait(const std::string& worker_session, unsigned long long call);
  static void Fulfill(const std::string& session, const std::string& request_id, int status,
                      const std::string& body,
                      const char* content_type = "application/json; charset=utf-8");
  // A document's response: its content security policies, in its headers
  // and in its head, let the bridge's own traffic through (bridge_documents.cpp).
  void OnDocumentResponse(const Json& params, const std::string& session);

  std::string token_;
  std::mutex mutex_;
  struct Worker {
    CefRefPtr<BrowserImpl> browser;
    std::string frame_id;  // of the document that started it
  };
  std::map<std::string, Worker> workers_;  // by session
  struct HeldWait {  // a page's request, while its call is open
    std::string session;
    std::string request_id;
    void Release() const;
  };
  struct OpenCall {
    unsigned long long call;
    long long context;
    int browser_id;
    std::string frame_id;
    HeldWait wait;
  };
  std::map<std::string, OpenCall> open_calls_;  // by worker session
  unsigned long long last_call_ = 0;
  // Renderer thread only.
  std::map<int, CefRefPtr<V8ContextImpl>> contexts_;
  std::map<std::pair<int, std::string>, int> frame_contexts_;
  // The frame's commits noted when its context was made.
  std::map<std::pair<int, std::string>, unsigned long long> context_commits_;
  int next_context_ = 1;
  struct WaitingContext {  // a context request waiting for its frame's commit
    unsigned long long id;
    CefRefPtr<BrowserImpl> browser;
    std::string frame_id;
    std::string body;
    Reply reply;
    bool web_document;
  };
  std::vector<WaitingContext> waiting_contexts_;  // in the order they came
  unsigned long long last_waiting_context_ = 0;
};

}  // namespace korvac::runtime
