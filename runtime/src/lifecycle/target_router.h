#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "browser/browser_impl.h"

namespace korvac::runtime {

// The open browsers, the engine session each one owns, and the page targets
// the engine attached that no browser has claimed yet, with the browsers
// waiting for theirs. Safe to use from any thread; callbacks run outside its
// lock.
class TargetRouter {
 public:
  using Bind = std::function<void(const std::string& session)>;

  void Add(CefRefPtr<BrowserImpl> browser);
  void Forget(BrowserImpl* browser);
  // In creation order.
  std::vector<CefRefPtr<BrowserImpl>> Browsers();
  void Clear();

  void Route(const std::string& session, CefRefPtr<BrowserImpl> browser);
  CefRefPtr<BrowserImpl> ForSession(const std::string& session);
  CefRefPtr<BrowserImpl> ForTarget(const std::string& target_id);
  CefRefPtr<BrowserImpl> ForFrame(const std::string& frame_id);

  // The engine's first page, started blank, taken once by the first browser:
  // false when it is not there (taken, or not attached yet).
  bool TakeSpare(std::string* target_id, std::string* session);
  // A new page target of a browser: bind runs with its session once the
  // engine has attached it, at once when it already has.
  void Claim(const std::string& target_id, Bind bind);
  // The engine attached a page target that opened no popup: it goes to the
  // browser waiting for it, or waits for one.
  void OnPageAttached(const std::string& target_id, const std::string& session, bool held,
                      const std::string& url);

 private:
  std::mutex mutex_;                              // guards the members below
  std::vector<CefRefPtr<BrowserImpl>> browsers_;  // creation order
  std::map<std::string, CefRefPtr<BrowserImpl>> by_session_;
  std::map<std::string, std::string> unclaimed_;  // target id -> session
  std::map<std::string, Bind> waiting_;           // target id -> its browser's bind
  std::string spare_target_;  // the engine's first blank page, reused once
};

}  // namespace korvac::runtime
