#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace korvac::runtime {

using Json = nlohmann::json;

// Field readers that never throw: protocol messages and bridge requests come
// from outside the program, so a missing or mistyped field reads as empty.
inline const Json& Field(const Json& j, const char* key) {
  static const Json kNull;
  if (!j.is_object()) return kNull;
  auto it = j.find(key);
  return it == j.end() ? kNull : *it;
}
inline std::string Str(const Json& j, const char* key) {
  const Json& f = Field(j, key);
  return f.is_string() ? f.get<std::string>() : std::string();
}
inline long long Int(const Json& j, const char* key, long long fallback = 0) {
  const Json& f = Field(j, key);
  if (f.is_number_integer() || f.is_number_unsigned()) return f.get<long long>();
  if (f.is_number_float()) return static_cast<long long>(f.get<double>());
  return fallback;
}
inline double Num(const Json& j, const char* key, double fallback = 0) {
  const Json& f = Field(j, key);
  return f.is_number() ? f.get<double>() : fallback;
}
inline bool Bool(const Json& j, const char* key) {
  const Json& f = Field(j, key);
  return f.is_boolean() && f.get<bool>();
}
inline Json Parse(const std::string& text) { return Json::parse(text, nullptr, false); }

}  // namespace korvac::runtime
