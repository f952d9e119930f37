#pragma once

#include <map>
#include <mutex>
#include <string>

#include "include/internal/cef_types.h"
#include "protocol/json_util.h"

namespace korvac::runtime {

// Follows a page's document requests (Network events), so that a failed one
// is told as a load error of its frame with the address it asked for; other
// requests are not kept. Safe to use from any thread.
class LoadErrorTracker {
 public:
  struct Failure {
    std::string frame_id;
    std::string url;
    cef_errorcode_t code = ERR_NONE;
    std::string text;
  };

  void OnRequestWillBeSent(const Json& params);
  void OnLoadingFinished(const Json& params);
  // True, with what failed, when the request was a document's.
  bool OnLoadingFailed(const Json& params, Failure* out);

 private:
  struct Request {
    std::string frame_id;
    std::string url;
  };
  std::mutex mutex_;  // guards requests_
  std::map<std::string, Request> requests_;  // by request id
};

}  // namespace korvac::runtime
