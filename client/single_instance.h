#pragma once

#include "common/unique_handle.h"

namespace korvac {

// The named mutex "KorvacCef", held for the life of the browser process. The
// installer and the uninstaller open it to find a running client; a second
// start finds it taken and steps aside for the client that already runs.
class SingleInstance {
 public:
  SingleInstance() = default;

  // Creates (or opens) the mutex. True when another client already holds it.
  // The check reads the thread's last error right after creation, before any
  // other call can change it.
  bool AcquireOrDetectRunning();

  // Brings the browser window of the running client to the front: a window
  // of class "CefBrowserWindow" that belongs to another Korvac.exe process.
  static void ActivateRunningClient();

 private:
  UniqueHandle mutex_;
};

}  // namespace korvac
