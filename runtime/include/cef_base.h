/*
 * Base classes for runtime interfaces. Reference-counted ones expose AddRef, Release and
 * HasOneRef, and IMPLEMENT_REFCOUNTING supplies these from a CefRefCount member that deletes the
 * object when its last reference is released.
 */
#pragma once

#include "include/base/cef_macros.h"
#include "include/base/cef_ref_counted.h"
#include "include/internal/cef_ptr.h"
#include "include/internal/cef_string.h"
#include "include/internal/cef_types_wrappers.h"

// Base of every reference-counted runtime interface.
class CefBaseRefCounted {
 public:
  virtual void AddRef() const = 0;
  virtual bool Release() const = 0;
  virtual bool HasOneRef() const = 0;

 protected:
  // Protected so that an object's life ends only through Release in a derived class.
  virtual ~CefBaseRefCounted() {}
};

// Base of interfaces that are not reference counted.
class CefBaseScoped {
 public:
  virtual ~CefBaseScoped() {}
};

class CefRefCount {
 public:
  // The count starts at zero; the first scoped_refptr to take the object raises it to one.
  CefRefCount() : ref_count_() {}
  void AddRef() const { ref_count_.Increment(); }
  bool Release() const { return ref_count_.Decrement(); }
  bool HasOneRef() const { return ref_count_.IsOne(); }

 private:
  base::AtomicRefCount ref_count_;
  DISALLOW_COPY_AND_ASSIGN(CefRefCount);
};

// Expands inside a class body and ends in private:, so members written after it are private.
// Release returns true only when it has deleted the object.
#define IMPLEMENT_REFCOUNTING(ClassName)                             \
 public:                                                             \
  void AddRef() const override { ref_count_.AddRef(); }              \
  bool Release() const override {                                    \
    if (ref_count_.Release()) {                                      \
      delete static_cast<const ClassName*>(this);                    \
      return true;                                                   \
    }                                                                \
    return false;                                                    \
  }                                                                  \
  bool HasOneRef() const override { return ref_count_.HasOneRef(); } \
                                                                     \
 private:                                                            \
  CefRefCount ref_count_

// Expands to nothing.
#define IMPLEMENT_LOCKING(ClassName)
