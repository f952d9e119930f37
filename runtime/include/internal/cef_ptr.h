/*
 * Reference-counting smart pointer for all runtime objects. It is a thin layer over
 * base::scoped_refptr that adds assignment from a raw pointer, plus converting copy and assignment
 * from a CefRefPtr of a related type.
 */
#pragma once

#include <utility>

#include "include/base/cef_ref_counted.h"

// Smart pointer for every reference-counted runtime object.
template <class T>
class CefRefPtr : public base::scoped_refptr<T> {
 public:
  typedef base::scoped_refptr<T> parent;

  CefRefPtr() : parent() {}
  // Implicit, so a function returning CefRefPtr<CefTask> can return a new object directly, as
  // CefCreateClosureTask does.
  CefRefPtr(T* p) : parent(p) {}
  CefRefPtr(const CefRefPtr<T>& r) : parent(r) {}
  template <typename U>
  CefRefPtr(const CefRefPtr<U>& r) : parent(r) {}
  CefRefPtr(CefRefPtr<T>&& r) noexcept : parent(std::move(r)) {}

  CefRefPtr<T>& operator=(T* p) {
    parent::operator=(p);
    return *this;
  }
  CefRefPtr<T>& operator=(const CefRefPtr<T>& r) {
    parent::operator=(r);
    return *this;
  }
  template <typename U>
  CefRefPtr<T>& operator=(const CefRefPtr<U>& r) {
    parent::operator=(r);
    return *this;
  }
  CefRefPtr<T>& operator=(CefRefPtr<T>&& r) noexcept {
    parent::operator=(std::move(r));
    return *this;
  }
};

// Raw pointer for arguments that are valid only during a callback.
template <class T>
using CefRawPtr = T*;
