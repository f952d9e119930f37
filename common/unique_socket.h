#pragma once

// Winsock must come before windows.h; this header pulls in both.
#include <winsock2.h>

#include "common/unique_handle.h"

namespace korvac {

struct SocketTraits {
  using Type = SOCKET;
  static Type Empty() { return INVALID_SOCKET; }
  static void Close(Type s) { ::closesocket(s); }
};
using UniqueSocket = UniqueResource<SocketTraits>;

// Winsock 2.2 for the object's lifetime. WSACleanup follows only a
// WSAStartup that succeeded: each such call counts and must be balanced.
class ScopedWinsock {
 public:
  ScopedWinsock() {
    WSADATA data{};
    ok_ = ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }
  ~ScopedWinsock() {
    if (ok_) ::WSACleanup();
  }
  ScopedWinsock(const ScopedWinsock&) = delete;
  ScopedWinsock& operator=(const ScopedWinsock&) = delete;

  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
};

}  // namespace korvac
