#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "browser/frame_impl.h"

namespace korvac::runtime {

// The frames of one browser's page by the engine's frame id, the page's own
// frame being the main frame, and the default script context of each frame.
// Safe to use from any thread.
class FrameRegistry {
 public:
  explicit FrameRegistry(BrowserImpl* browser) : browser_(browser) {}

  // The page's target id names its main frame, which is made here.
  void SetMain(const std::string& main_id);
  std::string main_id();
  // The frame of this id (empty: the main frame), made on first use; once
  // sealed, a frame made here is not kept.
  CefRefPtr<FrameImpl> Get(const std::string& frame_id);
  bool Owns(const std::string& frame_id);
  // Takes a detached sub-frame out; null for the main frame or an unknown id.
  CefRefPtr<FrameImpl> Remove(const std::string& frame_id);
  CefRefPtr<FrameImpl> FindByIdentifier(int64 identifier);
  CefRefPtr<FrameImpl> FindByName(const CefString& name);
  size_t Count();
  std::vector<int64> Identifiers();
  std::vector<CefString> Names();
  // The browser has closed: no new frames are kept from now on.
  void Seal();
  // Every frame, handed over for detaching.
  std::map<std::string, CefRefPtr<FrameImpl>> TakeAll();

  void SetContext(const std::string& frame_id, int context_id);
  void ForgetContext(int context_id);
  void ClearContexts();
  // 0 when the frame has no script context yet.
  int ContextFor(const std::string& frame_id);

 private:
  BrowserImpl* const browser_;
  std::mutex mutex_;  // guards the members below
  std::string main_id_;
  bool sealed_ = false;
  std::map<std::string, CefRefPtr<FrameImpl>> frames_;
  std::map<std::string, int> contexts_;
  int64 next_identifier_ = 1;
};

}  // namespace korvac::runtime
