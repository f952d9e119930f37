/*
 * Script-facing types of the renderer side: contexts, values, native function handlers and
 * exception reports. In bridge.cpp, a context is created per frame document when that document's
 * bootstrap script asks for one. Values the client defines on the global object reach the page as
 * property definitions. A page call to a native function comes back, through the runtime's
 * renderer queue, as CefV8Handler::Execute. The bridge marks the context current around
 * OnContextCreated and Execute and clears it afterwards.
 */
#pragma once

#include <vector>

#include "include/cef_base.h"
#include "include/cef_task.h"

class CefBrowser;
class CefFrame;
class CefV8Exception;
class CefV8Handler;
class CefV8Value;

typedef cef_v8_propertyattribute_t CefV8PropertyAttribute;
typedef cef_v8_accesscontrol_t CefV8AccessControl;
typedef std::vector<CefRefPtr<CefV8Value>> CefV8ValueList;

// A page's script context (one per frame and document). Valid on the
// renderer thread only.
class CefV8Context : public virtual CefBaseRefCounted {
 public:
  CEF_EXPORT static CefRefPtr<CefV8Context> GetCurrentContext();
  CEF_EXPORT static CefRefPtr<CefV8Context> GetEnteredContext();
  CEF_EXPORT static bool InContext();

  virtual CefRefPtr<CefTaskRunner> GetTaskRunner() = 0;
  virtual bool IsValid() = 0;
  virtual CefRefPtr<CefBrowser> GetBrowser() = 0;
  virtual CefRefPtr<CefFrame> GetFrame() = 0;
  virtual CefRefPtr<CefV8Value> GetGlobal() = 0;
  virtual bool Enter() = 0;
  virtual bool Exit() = 0;
  virtual bool IsSame(CefRefPtr<CefV8Context> that) = 0;
  virtual bool Eval(const CefString& code, const CefString& script_url, int start_line,
                    CefRefPtr<CefV8Value>& retval, CefRefPtr<CefV8Exception>& exception) = 0;
};

// Native implementation of a page function.
class CefV8Handler : public virtual CefBaseRefCounted {
 public:
  // Called while the page waits on a synchronous request. object is the global object when the
  // page called with this equal to window; otherwise it is a fresh empty object. Page objects and
  // arrays arrive without properties or elements, and functions carry nothing. Integers in int32
  // range stay ints, other finite numbers become doubles (3 is an int; 3.5 and 2147483648 are
  // doubles), and NaN or Infinity arrive as undefined. Returning true with a non-empty exception
  // makes the page throw an Error with that text; returning false gives the page undefined.
  virtual bool Execute(const CefString& name, CefRefPtr<CefV8Value> object,
                       const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval,
                       CefString& exception) = 0;
};

class CefV8Accessor : public virtual CefBaseRefCounted {
 public:
  virtual bool Get(const CefString& name, const CefRefPtr<CefV8Value> object,
                   CefRefPtr<CefV8Value>& retval, CefString& exception) = 0;
  virtual bool Set(const CefString& name, const CefRefPtr<CefV8Value> object,
                   const CefRefPtr<CefV8Value> value, CefString& exception) = 0;
};

class CefV8Interceptor : public virtual CefBaseRefCounted {
 public:
  virtual bool Get(const CefString& name, const CefRefPtr<CefV8Value> object,
                   CefRefPtr<CefV8Value>& retval, CefString& exception) = 0;
  virtual bool Set(const CefString& name, const CefRefPtr<CefV8Value> object,
                   const CefRefPtr<CefV8Value> value, CefString& exception) = 0;
};

class CefV8Exception : public virtual CefBaseRefCounted {
 public:
  virtual CefString GetMessage() = 0;
  virtual CefString GetSourceLine() = 0;
  virtual CefString GetScriptResourceName() = 0;
  virtual int GetLineNumber() = 0;
  virtual int GetStartPosition() = 0;
  virtual int GetEndPosition() = 0;
  virtual int GetStartColumn() = 0;
  virtual int GetEndColumn() = 0;
};

class CefV8StackTrace : public virtual CefBaseRefCounted {
 public:
  virtual bool IsValid() = 0;
  virtual int GetFrameCount() = 0;
};

// A script value. Values made here are handed to the page when they are set
// on a context's global object or returned from a handler.
class CefV8Value : public virtual CefBaseRefCounted {
 public:
  typedef cef_v8_accesscontrol_t AccessControl;
  typedef cef_v8_propertyattribute_t PropertyAttribute;

  CEF_EXPORT static CefRefPtr<CefV8Value> CreateUndefined();
  CEF_EXPORT static CefRefPtr<CefV8Value> CreateNull();
  CEF_EXPORT static CefRefPtr<CefV8Value> CreateBool(bool value);
  CEF_EXPORT static CefRefPtr<CefV8Value> CreateInt(int32 value);
  CEF_EXPORT static CefRefPtr<CefV8Value> CreateUInt(uint32 value);
  CEF_EXPORT static CefRefPtr<CefV8Value> CreateDouble(double value);
  CEF_EXPORT static CefRefPtr<CefV8Value> CreateString(const CefString& value);
  // An object that reaches the page becomes a plain object whose own properties are defined from
  // the definitions sent with it, using the same attribute rules as the global object.
  CEF_EXPORT static CefRefPtr<CefV8Value> CreateObject(CefRefPtr<CefV8Accessor> accessor,
                                                       CefRefPtr<CefV8Interceptor> interceptor);
  CEF_EXPORT static CefRefPtr<CefV8Value> CreateArray(int length);
  // The page builds one wrapper per function id it receives and reuses it, so the same id defined
  // twice yields the same page function; the wrapper's name property is set from the name sent
  // with it.
  CEF_EXPORT static CefRefPtr<CefV8Value> CreateFunction(const CefString& name,
                                                         CefRefPtr<CefV8Handler> handler);

  virtual bool IsValid() = 0;
  virtual bool IsUndefined() = 0;
  virtual bool IsNull() = 0;
  virtual bool IsBool() = 0;
  virtual bool IsInt() = 0;
  virtual bool IsUInt() = 0;
  virtual bool IsDouble() = 0;
  virtual bool IsDate() = 0;
  virtual bool IsString() = 0;
  virtual bool IsObject() = 0;
  virtual bool IsArray() = 0;
  virtual bool IsFunction() = 0;
  virtual bool IsSame(CefRefPtr<CefV8Value> that) = 0;
  virtual bool GetBoolValue() = 0;
  virtual int32 GetIntValue() = 0;
  virtual uint32 GetUIntValue() = 0;
  virtual double GetDoubleValue() = 0;
  virtual CefString GetStringValue() = 0;
  virtual bool IsUserCreated() = 0;
  virtual bool HasException() = 0;
  virtual CefRefPtr<CefV8Exception> GetException() = 0;
  virtual bool ClearException() = 0;
  virtual bool WillRethrowExceptions() = 0;
  virtual bool SetRethrowExceptions(bool rethrow) = 0;
  virtual bool HasValue(const CefString& key) = 0;
  virtual bool HasValue(int index) = 0;
  virtual bool DeleteValue(const CefString& key) = 0;
  virtual bool DeleteValue(int index) = 0;
  virtual CefRefPtr<CefV8Value> GetValue(const CefString& key) = 0;
  virtual CefRefPtr<CefV8Value> GetValue(int index) = 0;
  // When a definition reaches the page, the bootstrap reads the attribute bits as 1 read-only, 2
  // not enumerable and 4 not deletable. For example, READONLY|DONTDELETE (5) gives a non-writable,
  // enumerable, non-configurable property.
  virtual bool SetValue(const CefString& key, CefRefPtr<CefV8Value> value,
                        PropertyAttribute attribute) = 0;
  virtual bool SetValue(int index, CefRefPtr<CefV8Value> value) = 0;
  virtual bool SetValue(const CefString& key, AccessControl settings,
                        PropertyAttribute attribute) = 0;
  virtual bool GetKeys(std::vector<CefString>& keys) = 0;
  virtual int GetArrayLength() = 0;
  virtual CefString GetFunctionName() = 0;
  virtual CefRefPtr<CefV8Handler> GetFunctionHandler() = 0;
  virtual CefRefPtr<CefV8Value> ExecuteFunction(CefRefPtr<CefV8Value> object,
                                                const CefV8ValueList& arguments) = 0;
  virtual CefRefPtr<CefV8Value> ExecuteFunctionWithContext(CefRefPtr<CefV8Context> context,
                                                           CefRefPtr<CefV8Value> object,
                                                           const CefV8ValueList& arguments) = 0;
};
