/*
 * Implements script values as plain C++ data: a kind tag with a number, string or bool slot, a
 * property map for objects and an element vector for arrays. Encode turns a value tree into the
 * JSON form sent to the page, registering functions with the context by id. Decode turns a JSON
 * value back into a value of its kind. Setting or deleting a property on a context's global object
 * also queues the change on that context, so the page sees it with the next bridge answer. The
 * static CefV8Value factories at the end create these values.
 */
#include "bridge/v8_value_impl.h"

#include <cmath>
#include <limits>

#include "bridge/v8_context_impl.h"
#include "common/text.h"

namespace korvac::runtime {

CefRefPtr<V8ValueImpl> V8ValueImpl::Make(Kind kind) { return new V8ValueImpl(kind); }

// Only the global gets context_, and that link is what makes SetValue and DeleteValue forward
// their changes.
CefRefPtr<V8ValueImpl> V8ValueImpl::MakeGlobal(V8ContextImpl* context) {
  CefRefPtr<V8ValueImpl> global = new V8ValueImpl(Kind::Global);
  global->context_ = context;
  global->user_created_ = false;
  return global;
}

// Objects, arrays and functions come back without properties, elements or handler, so a decoded
// function cannot be run by ExecuteFunctionWithContext. An unknown or missing tag gives undefined,
// and a "d" without a number falls back to NaN.
CefRefPtr<V8ValueImpl> V8ValueImpl::Decode(const Json& encoded) {
  std::string type = Str(encoded, "t");
  CefRefPtr<V8ValueImpl> v;
  if (type == "s") {
    v = Make(Kind::String);
    v->string = Utf8ToWide(Str(encoded, "v"));
  } else if (type == "i") {
    v = Make(Kind::Int);
    v->number = static_cast<double>(Int(encoded, "v"));
  } else if (type == "d") {
    v = Make(Kind::Double);
    v->number = Num(encoded, "v", std::numeric_limits<double>::quiet_NaN());
  } else if (type == "b") {
    v = Make(Kind::Bool);
    v->bool_value = Bool(encoded, "v");
  } else if (type == "n") {
    v = Make(Kind::Null);
  } else if (type == "o") {
    v = Make(Kind::Object);
  } else if (type == "a") {
    v = Make(Kind::Array);
  } else if (type == "F") {
    v = Make(Kind::Function);
  } else {
    v = Make(Kind::Undefined);
  }
  v->user_created_ = false;
  return v;
}

// The global encodes as plain undefined, so its properties are never sent this way. Int and UInt
// send the number truncated to long long.
Json V8ValueImpl::Encode(V8ContextImpl* context) {
  switch (kind_) {
    case Kind::Undefined:
    case Kind::Global:
      return Json{{"t", "u"}};
    case Kind::Null:
      return Json{{"t", "n"}};
    case Kind::Bool:
      return Json{{"t", "b"}, {"v", bool_value}};
    case Kind::Int:
    case Kind::UInt:
      return Json{{"t", "i"}, {"v", static_cast<long long>(number)}};
    case Kind::Double:
      // JSON has no NaN or Infinity, so these are sent as tag "x" with a name. Example: -1/0
      // encodes as {"t":"x","v":"-Infinity"}.
      if (!std::isfinite(number))
        return Json{{"t", "x"},
                    {"v", std::isnan(number) ? "NaN" : (number > 0 ? "Infinity" : "-Infinity")}};
      return Json{{"t", "d"}, {"v", number}};
    case Kind::String:
      return Json{{"t", "s"}, {"v", WideToUtf8(string)}};
    case Kind::Function: {
      int id = context ? context->RegisterFunction(this) : 0;
      return Json{{"t", "f"}, {"id", id}, {"name", WideToUtf8(function_name_)}};
    }
    case Kind::Object: {
      Json props = Json::array();
      // The context is passed down, so functions nested in properties are registered too.
      for (auto& p : properties_)
        props.push_back({{"k", WideToUtf8(p.first)},
                         {"a", p.second.attribute},
                         {"v", p.second.value->Encode(context)}});
      return Json{{"t", "o"}, {"p", props}};
    }
    case Kind::Array: {
      Json items = Json::array();
      // An empty element slot is sent as undefined.
      for (auto& e : elements_) items.push_back(e ? e->Encode(context) : Json{{"t", "u"}});
      return Json{{"t", "a"}, {"e", items}};
    }
  }
  return Json{{"t", "u"}};
}

// A UInt counts as int only up to INT32_MAX, and an Int counts as uint only when non-negative
// (next method). A Double counts as neither, even 3.0.
bool V8ValueImpl::IsInt() {
  return (kind_ == Kind::Int) ||
         (kind_ == Kind::UInt && number <= std::numeric_limits<int32>::max());
}

bool V8ValueImpl::IsUInt() { return (kind_ == Kind::UInt) || (kind_ == Kind::Int && number >= 0); }

bool V8ValueImpl::IsObject() {
  return kind_ == Kind::Object || kind_ == Kind::Array || kind_ == Kind::Function ||
         kind_ == Kind::Global;
}

// Only a Bool reports its flag; every other kind reads false, with no truthiness conversion.
bool V8ValueImpl::GetBoolValue() {
  if (kind_ == Kind::Bool) return bool_value;
  return false;
}

// Saturates rather than wrapping: a Double of 3e9 gives 2147483647, NaN and infinities give 0, and
// other values are truncated toward zero, so -2.7 gives -2.
int32 V8ValueImpl::GetIntValue() {
  if (kind_ == Kind::Int || kind_ == Kind::UInt || kind_ == Kind::Double) {
    if (!std::isfinite(number)) return 0;
    if (number >= 2147483647.0) return std::numeric_limits<int32>::max();
    if (number <= -2147483648.0) return std::numeric_limits<int32>::min();
    return static_cast<int32>(number);
  }
  return 0;
}

// Negatives, zero, NaN and infinities give 0; 5e9 gives 4294967295.
uint32 V8ValueImpl::GetUIntValue() {
  if (kind_ == Kind::Int || kind_ == Kind::UInt || kind_ == Kind::Double) {
    if (!std::isfinite(number) || number <= 0) return 0;
    if (number >= 4294967295.0) return std::numeric_limits<uint32>::max();
    return static_cast<uint32>(number);
  }
  return 0;
}

double V8ValueImpl::GetDoubleValue() {
  if (kind_ == Kind::Int || kind_ == Kind::UInt || kind_ == Kind::Double) return number;
  return 0;
}

CefString V8ValueImpl::GetStringValue() {
  return kind_ == Kind::String ? CefString(string) : CefString();
}

bool V8ValueImpl::SetRethrowExceptions(bool rethrow) {
  rethrow_ = rethrow;
  return true;
}

// Looks only at properties_, whatever the kind.
bool V8ValueImpl::HasValue(const CefString& key) { return properties_.count(key.ToWString()) > 0; }

bool V8ValueImpl::HasValue(int index) {
  return kind_ == Kind::Array && index >= 0 && static_cast<size_t>(index) < elements_.size();
}

// DONTDELETE blocks removal. A missing key still reports true, and on the global the deletion is
// queued even then.
bool V8ValueImpl::DeleteValue(const CefString& key) {
  if (!IsObject()) return false;
  std::wstring name = key.ToWString();
  auto it = properties_.find(name);
  if (it != properties_.end() && (it->second.attribute & V8_PROPERTY_ATTRIBUTE_DONTDELETE))
    return false;
  properties_.erase(name);
  if (kind_ == Kind::Global && context_) context_->Delete(name);
  return true;
}

bool V8ValueImpl::DeleteValue(int index) {
  if (!HasValue(index)) return false;
  // The array keeps its length: the slot becomes undefined instead of being removed.
  elements_[static_cast<size_t>(index)] = Make(Kind::Undefined);
  return true;
}

CefRefPtr<CefV8Value> V8ValueImpl::GetValue(const CefString& key) {
  auto it = properties_.find(key.ToWString());
  if (it == properties_.end()) return nullptr;
  return it->second.value.get();
}

CefRefPtr<CefV8Value> V8ValueImpl::GetValue(int index) {
  if (!HasValue(index)) return nullptr;
  return elements_[static_cast<size_t>(index)].get();
}

bool V8ValueImpl::SetValue(const CefString& key, CefRefPtr<CefV8Value> value,
                           PropertyAttribute attribute) {
  // Functions take no properties here, although IsObject counts them. A value from another
  // implementation fails the cast and is refused.
  if (!IsObject() || kind_ == Kind::Function) return false;
  auto* impl = dynamic_cast<V8ValueImpl*>(value.get());
  if (!impl) return false;
  std::wstring name = key.ToWString();
  auto it = properties_.find(name);
  if (it != properties_.end() && (it->second.attribute & V8_PROPERTY_ATTRIBUTE_READONLY))
    return false;
  // READONLY blocks overwriting. Otherwise the new attribute replaces the old one along with the
  // value.
  properties_[name] = Property{impl, static_cast<int>(attribute)};
  if (kind_ == Kind::Global && context_) context_->Define(name, impl, static_cast<int>(attribute));
  return true;
}

bool V8ValueImpl::SetValue(int index, CefRefPtr<CefV8Value> value) {
  auto* impl = dynamic_cast<V8ValueImpl*>(value.get());
  if (kind_ != Kind::Array || index < 0 || !impl) return false;
  // Writing past the end grows the array, and every slot in the gap shares one undefined value.
  // Example: SetValue(3, x) on an empty array gives length 4 with slots 0 to 2 undefined.
  if (static_cast<size_t>(index) >= elements_.size())
    elements_.resize(static_cast<size_t>(index) + 1, Make(Kind::Undefined));
  elements_[static_cast<size_t>(index)] = impl;
  return true;
}

bool V8ValueImpl::SetValue(const CefString&, AccessControl, PropertyAttribute) {
  // Accessor properties need an accessor object, which this runtime does not
  // offer; report the failure instead of defining nothing silently.
  return false;
}

// Keys are listed even for a non-object, while the return value tells whether the value is an
// object.
bool V8ValueImpl::GetKeys(std::vector<CefString>& keys) {
  keys.clear();
  for (auto& p : properties_) keys.emplace_back(p.first);
  return IsObject();
}

int V8ValueImpl::GetArrayLength() {
  return kind_ == Kind::Array ? static_cast<int>(elements_.size()) : 0;
}

CefRefPtr<CefV8Value> V8ValueImpl::ExecuteFunction(CefRefPtr<CefV8Value> object,
                                                   const CefV8ValueList& arguments) {
  // Uses the thread's current context, which the next method does not read anyway.
  return ExecuteFunctionWithContext(V8ContextImpl::Current().get(), object, arguments);
}

CefRefPtr<CefV8Value> V8ValueImpl::ExecuteFunctionWithContext(CefRefPtr<CefV8Context>,
                                                              CefRefPtr<CefV8Value> object,
                                                              const CefV8ValueList& arguments) {
  // Only functions made by the client can run here; page functions live in
  // the page and are reached through ExecuteJavaScript.
  if (kind_ != Kind::Function || !handler_) return nullptr;
  CefRefPtr<CefV8Value> retval;
  CefString exception;
  // A handler that declines or sets an exception yields null. A handler that succeeds without a
  // result yields undefined.
  if (!handler_->Execute(function_name_, object, arguments, retval, exception)) return nullptr;
  if (!exception.empty()) return nullptr;
  return retval ? retval : CefRefPtr<CefV8Value>(Make(Kind::Undefined).get());
}

}  // namespace korvac::runtime

using korvac::runtime::V8ValueImpl;

CefRefPtr<CefV8Value> CefV8Value::CreateUndefined() {
  return V8ValueImpl::Make(V8ValueImpl::Kind::Undefined).get();
}
CefRefPtr<CefV8Value> CefV8Value::CreateNull() {
  return V8ValueImpl::Make(V8ValueImpl::Kind::Null).get();
}
CefRefPtr<CefV8Value> CefV8Value::CreateBool(bool value) {
  auto v = V8ValueImpl::Make(V8ValueImpl::Kind::Bool);
  v->bool_value = value;
  return v.get();
}
CefRefPtr<CefV8Value> CefV8Value::CreateInt(int32 value) {
  auto v = V8ValueImpl::Make(V8ValueImpl::Kind::Int);
  v->number = value;
  return v.get();
}
CefRefPtr<CefV8Value> CefV8Value::CreateUInt(uint32 value) {
  auto v = V8ValueImpl::Make(V8ValueImpl::Kind::UInt);
  v->number = value;
  return v.get();
}
CefRefPtr<CefV8Value> CefV8Value::CreateDouble(double value) {
  auto v = V8ValueImpl::Make(V8ValueImpl::Kind::Double);
  v->number = value;
  return v.get();
}
CefRefPtr<CefV8Value> CefV8Value::CreateString(const CefString& value) {
  auto v = V8ValueImpl::Make(V8ValueImpl::Kind::String);
  v->string = value.ToWString();
  return v.get();
}
// The accessor and interceptor are not kept.
CefRefPtr<CefV8Value> CefV8Value::CreateObject(CefRefPtr<CefV8Accessor>,
                                               CefRefPtr<CefV8Interceptor>) {
  return V8ValueImpl::Make(V8ValueImpl::Kind::Object).get();
}
CefRefPtr<CefV8Value> CefV8Value::CreateArray(int length) {
  auto v = V8ValueImpl::Make(V8ValueImpl::Kind::Array);
  // Each slot gets its own undefined value. A zero or negative length gives an empty array.
  for (int i = 0; i < length; ++i)
    v->SetValue(i, V8ValueImpl::Make(V8ValueImpl::Kind::Undefined).get());
  return v.get();
}
CefRefPtr<CefV8Value> CefV8Value::CreateFunction(const CefString& name,
                                                 CefRefPtr<CefV8Handler> handler) {
  // Without a handler no function is made, since ExecuteFunctionWithContext could never run it.
  if (!handler) return nullptr;
  auto v = V8ValueImpl::Make(V8ValueImpl::Kind::Function);
  v->function_name_ = name.ToWString();
  v->handler_ = handler;
  return v.get();
}
