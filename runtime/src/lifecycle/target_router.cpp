/*
 * Pairs the engine's page targets with browsers, under one mutex. A page arrives from two sides in
 * either order: the browser claims the target id it asked the engine for, and the engine reports
 * that target attached with its session. Whichever comes first is parked in waiting_ or
 * unclaimed_, and the second runs the browser's bind. Binds run after the lock is released,
 * because the one CreateBrowser passes calls Route, which takes the same lock.
 */
#include "lifecycle/target_router.h"

#include <utility>

namespace korvac::runtime {

void TargetRouter::Add(CefRefPtr<BrowserImpl> browser) {
  std::lock_guard<std::mutex> lock(mutex_);
  browsers_.push_back(browser);
}

// Drops the browser's first entry from the list and every session routed to it. Unclaimed and
// waiting targets are left as they are.
void TargetRouter::Forget(BrowserImpl* browser) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto it = browsers_.begin(); it != browsers_.end(); ++it) {
    if (it->get() == browser) {
      browsers_.erase(it);
      break;
    }
  }
  for (auto it = by_session_.begin(); it != by_session_.end();) {
    if (it->second.get() == browser)
      it = by_session_.erase(it);
    else
      ++it;
  }
}

std::vector<CefRefPtr<BrowserImpl>> TargetRouter::Browsers() {
  std::lock_guard<std::mutex> lock(mutex_);
  return browsers_;
}

void TargetRouter::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  browsers_.clear();
  by_session_.clear();
}

void TargetRouter::Route(const std::string& session, CefRefPtr<BrowserImpl> browser) {
  std::lock_guard<std::mutex> lock(mutex_);
  by_session_[session] = browser;
}

CefRefPtr<BrowserImpl> TargetRouter::ForSession(const std::string& session) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = by_session_.find(session);
  return it == by_session_.end() ? nullptr : it->second;
}

// Searches a copy of the list, so target_id is read without the lock; the earliest created match
// wins.
CefRefPtr<BrowserImpl> TargetRouter::ForTarget(const std::string& target_id) {
  for (auto& b : Browsers())
    if (b->target_id() == target_id) return b;
  return nullptr;
}

CefRefPtr<BrowserImpl> TargetRouter::ForFrame(const std::string& frame_id) {
  for (auto& b : Browsers())
    if (b->OwnsFrame(frame_id)) return b;
  return nullptr;
}

bool TargetRouter::TakeSpare(std::string* target_id, std::string* session) {
  std::lock_guard<std::mutex> lock(mutex_);
  // When the spare id is set but no longer unclaimed, returns false and keeps the id.
  auto it = spare_target_.empty() ? unclaimed_.end() : unclaimed_.find(spare_target_);
  if (it == unclaimed_.end()) return false;
  *target_id = it->first;
  *session = it->second;
  unclaimed_.erase(it);
  spare_target_.clear();
  return true;
}

void TargetRouter::Claim(const std::string& target_id, Bind bind) {
  std::string session;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = unclaimed_.find(target_id);
    if (it == unclaimed_.end()) {
      // A second claim of the same target replaces the first bind.
      waiting_[target_id] = std::move(bind);
      return;
    }
    session = it->second;
    unclaimed_.erase(it);
  }
  bind(session);
}

void TargetRouter::OnPageAttached(const std::string& target_id, const std::string& session,
                                  bool held, const std::string& url) {
  Bind bind;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = waiting_.find(target_id);
    if (it == waiting_.end()) {
      // Only an unheld about:blank page that attaches before any browser was added becomes the
      // spare, and only the first such page. A later attach of the same target replaces its
      // session.
      unclaimed_[target_id] = session;
      // The engine's first page, started blank and already running, is
      // kept for the first browser.
      if (!held && spare_target_.empty() && browsers_.empty() && url == "about:blank")
        spare_target_ = target_id;
      return;
    }
    bind = std::move(it->second);
    waiting_.erase(it);
  }
  bind(session);
}

}  // namespace korvac::runtime
