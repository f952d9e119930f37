/*
 * Keeps one browser's frames by engine frame id, along with the main frame's id and each frame's
 * script context id, all under one mutex. Frames are created on demand with identifiers from a
 * counter that only grows. After Seal, unknown ids still get a frame, but it is not stored;
 * TakeAll hands the whole map over and leaves the registry empty.
 */
#include "browser/frame_registry.h"

namespace korvac::runtime {

// An existing entry under the new main id keeps the is_main flag it was created with.
void FrameRegistry::SetMain(const std::string& main_id) {
  std::lock_guard<std::mutex> lock(mutex_);
  main_id_ = main_id;
  if (!frames_.count(main_id))
    frames_[main_id] = new FrameImpl(browser_, main_id, next_identifier_++, true);
}

std::string FrameRegistry::main_id() {
  std::lock_guard<std::mutex> lock(mutex_);
  return main_id_;
}

CefRefPtr<FrameImpl> FrameRegistry::Get(const std::string& frame_id) {
  std::lock_guard<std::mutex> lock(mutex_);
  // An empty id means the main frame. Once sealed, each call for an unknown id builds a new frame
  // with a new identifier, so two calls return different objects.
  std::string id = frame_id.empty() ? main_id_ : frame_id;
  auto it = frames_.find(id);
  if (it != frames_.end()) return it->second;
  CefRefPtr<FrameImpl> frame = new FrameImpl(browser_, id, next_identifier_++, id == main_id_);
  if (!sealed_) frames_[id] = frame;
  return frame;
}

bool FrameRegistry::Owns(const std::string& frame_id) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The main id counts as owned even while it has no entry.
  return frames_.count(frame_id) > 0 || frame_id == main_id_;
}

CefRefPtr<FrameImpl> FrameRegistry::Remove(const std::string& frame_id) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = frames_.find(frame_id);
  // The main frame is never removed; the removed frame is returned so the caller can detach it.
  if (it == frames_.end() || it->first == main_id_) return nullptr;
  CefRefPtr<FrameImpl> frame = it->second;
  frames_.erase(it);
  return frame;
}

CefRefPtr<FrameImpl> FrameRegistry::FindByIdentifier(int64 identifier) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A linear scan; the first match in id order wins.
  for (auto& f : frames_)
    if (f.second->GetIdentifier() == identifier) return f.second;
  return nullptr;
}

CefRefPtr<FrameImpl> FrameRegistry::FindByName(const CefString& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& f : frames_)
    if (f.second->GetName() == name) return f.second;
  return nullptr;
}

size_t FrameRegistry::Count() {
  std::lock_guard<std::mutex> lock(mutex_);
  return frames_.size();
}

std::vector<int64> FrameRegistry::Identifiers() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<int64> identifiers;
  for (auto& f : frames_) identifiers.push_back(f.second->GetIdentifier());
  return identifiers;
}

std::vector<CefString> FrameRegistry::Names() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<CefString> names;
  for (auto& f : frames_) names.push_back(f.second->GetName());
  return names;
}

void FrameRegistry::Seal() {
  std::lock_guard<std::mutex> lock(mutex_);
  sealed_ = true;
}

std::map<std::string, CefRefPtr<FrameImpl>> FrameRegistry::TakeAll() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::map<std::string, CefRefPtr<FrameImpl>> frames;
  frames.swap(frames_);
  return frames;
}

void FrameRegistry::SetContext(const std::string& frame_id, int context_id) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A frame has one context at a time; a new one replaces the old.
  contexts_[frame_id] = context_id;
}

void FrameRegistry::ForgetContext(int context_id) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Only the first entry holding that context id is removed.
  for (auto it = contexts_.begin(); it != contexts_.end(); ++it) {
    if (it->second == context_id) {
      contexts_.erase(it);
      return;
    }
  }
}

void FrameRegistry::ClearContexts() {
  std::lock_guard<std::mutex> lock(mutex_);
  contexts_.clear();
}

int FrameRegistry::ContextFor(const std::string& frame_id) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = contexts_.find(frame_id);
  // 0 means no known context, which ExecuteJavaScript treats as none.
  return it == contexts_.end() ? 0 : it->second;
}

}  // namespace korvac::runtime
