#pragma once

#include <functional>
#include <string>
#include <unordered_map>

#include "protocol/json_util.h"

namespace korvac::runtime {

// Calls the handler registered for a protocol event's method name; a name
// without a handler is left alone. Handlers are registered before the first
// event and not changed after, so events may be dispatched from any thread.
class EventDispatcher {
 public:
  using Handler = std::function<void(const Json& params)>;

  void On(std::string method, Handler handler);
  bool Handles(const std::string& method) const;
  // False when no handler took the event.
  bool Dispatch(const std::string& method, const Json& params) const;

 private:
  std::unordered_map<std::string, Handler> handlers_;
};

}  // namespace korvac::runtime
