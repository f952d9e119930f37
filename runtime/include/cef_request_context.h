#pragma once

#include "include/cef_base.h"

// Storage and network context of browsers. This runtime has one, the
// engine's profile, so the object carries no state a client can change.
class CefRequestContext : public virtual CefBaseRefCounted {
 public:
  CEF_EXPORT static CefRefPtr<CefRequestContext> GetGlobalContext();

  virtual bool IsSame(CefRefPtr<CefRequestContext> other) = 0;
  virtual bool IsGlobal() = 0;
  virtual CefString GetCachePath() = 0;
};
