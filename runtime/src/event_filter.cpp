#include "event_filter.h"

#include <string_view>

namespace korvac::runtime {

bool IsUnusedNetworkEvent(const std::string& message) {
  // The engine writes an event's method first.
  constexpr std::string_view kPrefix = "{\"method\":\"Network.";
  std::string_view text(message);
  if (text.substr(0, kPrefix.size()) != kPrefix) return false;
  size_t end = text.find('"', kPrefix.size());
  if (end == std::string_view::npos) return false;
  std::string_view name = text.substr(kPrefix.size(), end - kPrefix.size());
  if (name == "loadingFinished" || name == "loadingFailed") return false;
  // A document request's resource type is written as a member of its own;
  // inside a string (a posted body, a URL) the quotes would be escaped.
  if (name == "requestWillBeSent") return text.find("\"type\":\"Document\"") == std::string::npos;
  return true;
}

}  // namespace korvac::runtime
