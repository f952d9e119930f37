/*
 * Maps event method names to handlers; On for a name already mapped replaces its handler.
 */
#include "protocol/event_dispatcher.h"

#include <utility>

namespace korvac::runtime {

void EventDispatcher::On(std::string method, Handler handler) {
  handlers_[std::move(method)] = std::move(handler);
}

bool EventDispatcher::Handles(const std::string& method) const {
  return handlers_.count(method) > 0;
}

bool EventDispatcher::Dispatch(const std::string& method, const Json& params) const {
  auto it = handlers_.find(method);
  // A name registered with an empty handler counts for Handles, yet Dispatch returns false for it.
  if (it == handlers_.end() || !it->second) return false;
  it->second(params);
  return true;
}

}  // namespace korvac::runtime
