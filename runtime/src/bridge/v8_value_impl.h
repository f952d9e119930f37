#pragma once

#include <map>
#include <string>
#include <vector>

#include "include/cef_v8.h"
#include "protocol/json_util.h"

namespace korvac::runtime {

class V8ContextImpl;

// A script value as the runtime models it. Values travel to the page in the
// bridge's answers (see Encode) and come back from it as call arguments
// (Decode). A context's global object is a value of kind Global whose
// property writes are handed to the page.
class V8ValueImpl : public CefV8Value {
 public:
  enum class Kind {
    Undefined,
    Null,
    Bool,
    Int,
    UInt,
    Double,
    String,
    Object,
    Array,
    Function,
    Global
  };

  explicit V8ValueImpl(Kind kind) : kind_(kind) {}

  static CefRefPtr<V8ValueImpl> MakeGlobal(V8ContextImpl* context);
  static CefRefPtr<V8ValueImpl> Make(Kind kind);
  // Page value to model value. Objects arrive without their contents.
  static CefRefPtr<V8ValueImpl> Decode(const Json& encoded);
  // Model value to what the bootstrap script rebuilds; functions are
  // registered with context so that calls find them again.
  Json Encode(V8ContextImpl* context);

  Kind kind() const { return kind_; }

  bool IsValid() override { return true; }
  bool IsUndefined() override { return kind_ == Kind::Undefined; }
  bool IsNull() override { return kind_ == Kind::Null; }
  bool IsBool() override { return kind_ == Kind::Bool; }
  bool IsInt() override;
  bool IsUInt() override;
  bool IsDouble() override {
    return kind_ == Kind::Double || kind_ == Kind::Int || kind_ == Kind::UInt;
  }
  bool IsDate() override { return false; }
  bool IsString() override { return kind_ == Kind::String; }
  bool IsObject() override;
  bool IsArray() override { return kind_ == Kind::Array; }
  bool IsFunction() override { return kind_ == Kind::Function; }
  bool IsSame(CefRefPtr<CefV8Value> that) override { return that.get() == this; }
  bool GetBoolValue() override;
  int32 GetIntValue() override;
  uint32 GetUIntValue() override;
  double GetDoubleValue() override;
  CefString GetStringValue() override;
  bool IsUserCreated() override { return user_created_; }
  bool HasException() override { return false; }
  CefRefPtr<CefV8Exception> GetException() override { return nullptr; }
  bool ClearException() override { return true; }
  bool WillRethrowExceptions() override { return rethrow_; }
  bool SetRethrowExceptions(bool rethrow) override;
  bool HasValue(const CefString& key) override;
  bool HasValue(int index) override;
  bool DeleteValue(const CefString& key) override;
  bool DeleteValue(int index) override;
  CefRefPtr<CefV8Value> GetValue(const CefString& key) override;
  CefRefPtr<CefV8Value> GetValue(int index) override;
  bool SetValue(const CefString& key, CefRefPtr<CefV8Value> value,
                PropertyAttribute attribute) override;
  bool SetValue(int index, CefRefPtr<CefV8Value> value) override;
  bool SetValue(const CefString& key, AccessControl settings, PropertyAttribute attribute) override;
  bool GetKeys(std::vector<CefString>& keys) override;
  int GetArrayLength() override;
  CefString GetFunctionName() override { return function_name_; }
  CefRefPtr<CefV8Handler> GetFunctionHandler() override { return handler_; }
  CefRefPtr<CefV8Value> ExecuteFunction(CefRefPtr<CefV8Value> object,
                                        const CefV8ValueList& arguments) override;
  CefRefPtr<CefV8Value> ExecuteFunctionWithContext(CefRefPtr<CefV8Context> context,
                                                   CefRefPtr<CefV8Value> object,
                                                   const CefV8ValueList& arguments) override;

  bool bool_value = false;
  double number = 0;
  std::wstring string;
  std::wstring function_name_;
  CefRefPtr<CefV8Handler> handler_;
  bool user_created_ = true;

 private:
  struct Property {
    CefRefPtr<V8ValueImpl> value;
    int attribute = 0;
  };

  Kind kind_;
  bool rethrow_ = true;
  std::map<std::wstring, Property> properties_;
  std::vector<CefRefPtr<V8ValueImpl>> elements_;
  V8ContextImpl* context_ = nullptr;  // for Global: the owning context
  IMPLEMENT_REFCOUNTING(V8ValueImpl);
};

}  // namespace korvac::runtime
