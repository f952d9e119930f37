#pragma once

#include <string>

#include "include/internal/cef_types.h"

namespace korvac::runtime {

// Chromium's error text ("net::ERR_CONNECTION_REFUSED") to its code.
// Unknown names give ERR_FAILED so that a failure is never reported as none.
cef_errorcode_t NetErrorFromText(const std::string& text);

}  // namespace korvac::runtime
