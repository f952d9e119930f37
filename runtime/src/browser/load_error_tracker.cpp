/*
 * Keeps frame and URL by request id only for document requests, from requestWillBeSent until
 * loadingFinished or loadingFailed removes the entry; a failure of any other request finds
 * nothing.
 */
#include "browser/load_error_tracker.h"

#include "protocol/net_errors.h"

namespace korvac::runtime {

void LoadErrorTracker::OnRequestWillBeSent(const Json& params) {
  // Non-document requests are dropped before the lock is taken.
  if (Str(params, "type") != "Document") return;
  std::lock_guard<std::mutex> lock(mutex_);
  requests_[Str(params, "requestId")] = {Str(params, "frameId"),
                                         Str(Field(params, "request"), "url")};
}

void LoadErrorTracker::OnLoadingFinished(const Json& params) {
  std::lock_guard<std::mutex> lock(mutex_);
  requests_.erase(Str(params, "requestId"));
}

bool LoadErrorTracker::OnLoadingFailed(const Json& params, Failure* out) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = requests_.find(Str(params, "requestId"));
    if (it == requests_.end()) return false;
    out->frame_id = it->second.frame_id;
    out->url = it->second.url;
    requests_.erase(it);
  }
  out->text = Str(params, "errorText");
  // A canceled request is ERR_ABORTED whatever its text, and an empty text then gets that error's
  // name.
  out->code = Bool(params, "canceled") ? ERR_ABORTED : NetErrorFromText(out->text);
  if (out->code == ERR_ABORTED && out->text.empty()) out->text = "net::ERR_ABORTED";
  return true;
}

}  // namespace korvac::runtime
