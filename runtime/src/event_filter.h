#pragma once

#include <string>

namespace korvac::runtime {

// The engine reports every request of a page, each bridge call's among them,
// in several network events; the runtime uses only those of document
// requests (for load errors) and the end of every request. The others are
// recognised from their first bytes and dropped unparsed: parsing them would
// hold up the interception that comes after them on the same connection.
// Any message not recognised for certain is left to be parsed.
bool IsUnusedNetworkEvent(const std::string& message);

}  // namespace korvac::runtime
