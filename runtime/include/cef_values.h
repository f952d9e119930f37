/*
 * Typed list that serves as the argument list of a process message. Each slot is addressed by a
 * size_t index; its kind is read with GetType, and its value is read and written with the typed
 * getters and setters.
 */
#pragma once

#include "include/cef_base.h"

// Ordered list of typed values, as process messages carry their arguments.
class CefListValue : public virtual CefBaseRefCounted {
 public:
  CEF_EXPORT static CefRefPtr<CefListValue> Create();

  virtual bool IsValid() = 0;
  virtual bool IsOwned() = 0;
  virtual bool IsReadOnly() = 0;
  virtual bool IsSame(CefRefPtr<CefListValue> that) = 0;
  virtual bool IsEqual(CefRefPtr<CefListValue> that) = 0;
  virtual CefRefPtr<CefListValue> Copy() = 0;
  virtual bool SetSize(size_t size) = 0;
  virtual size_t GetSize() = 0;
  virtual bool Clear() = 0;
  virtual bool Remove(size_t index) = 0;
  // Answers one of the cef_value_type_t kinds, VTYPE_NULL through VTYPE_LIST, with VTYPE_INVALID
  // as the zero value of the enum.
  virtual CefValueType GetType(size_t index) = 0;
  virtual bool GetBool(size_t index) = 0;
  virtual int GetInt(size_t index) = 0;
  virtual double GetDouble(size_t index) = 0;
  virtual CefString GetString(size_t index) = 0;
  virtual bool SetNull(size_t index) = 0;
  virtual bool SetBool(size_t index, bool value) = 0;
  virtual bool SetInt(size_t index, int value) = 0;
  virtual bool SetDouble(size_t index, double value) = 0;
  virtual bool SetString(size_t index, const CefString& value) = 0;
};
