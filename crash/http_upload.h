#pragma once

#include <map>
#include <string>

namespace google_breakpad {

// Sends a multipart/form-data POST through WinINet, with the user's proxy
// settings.
class HTTPUpload {
 public:
  // Posts the parameters as form fields (in the map's order, as UTF-8 text)
  // and then each file as a file part named by its key, carrying the file's
  // bytes under its own file name. When a file cannot be read, nothing is
  // sent. With a time limit, connecting, sending and receiving together end
  // within *timeout_ms milliseconds; without one the system's time-outs of
  // each step apply. True when the server answered 200; the answer's body
  // (read as UTF-8) and status go to the optional outputs either way.
  static bool SendMultipartPostRequest(const std::wstring& url,
                                       const std::map<std::wstring, std::wstring>& parameters,
                                       const std::map<std::wstring, std::wstring>& files,
                                       int* timeout_ms, std::wstring* response_body,
                                       int* response_code);

  HTTPUpload() = delete;
};

}  // namespace google_breakpad
