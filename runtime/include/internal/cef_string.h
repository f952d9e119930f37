#pragma once

#include <ostream>
#include <string>

#include "include/internal/cef_export.h"
#include "include/internal/cef_string_types.h"

// The runtime's string: UTF-16 inside, converted to and from UTF-8 and wide
// text on demand. It either owns its characters or writes through to a
// cef_string_t of a settings structure (CefString(&settings.cache_path) = ...).
class CEF_EXPORT CefString {
 public:
  typedef char16 char_type;
  typedef cef_string_t struct_type;

  CefString();
  CefString(const CefString& other);
  CefString(CefString&& other) noexcept;
  CefString(const std::string& src);
  CefString(const char* src);
  CefString(const std::wstring& src);
  CefString(const wchar_t* src);
  // Attaches to a structure member without taking ownership of it.
  CefString(const cef_string_t* src);
  ~CefString();

  CefString& operator=(const CefString& other);
  CefString& operator=(CefString&& other) noexcept;
  CefString& operator=(const std::string& src);
  CefString& operator=(const char* src);
  CefString& operator=(const std::wstring& src);
  CefString& operator=(const wchar_t* src);

  const char16* c_str() const;
  size_t length() const;
  size_t size() const { return length(); }
  bool empty() const;
  int compare(const CefString& other) const;
  void clear();

  bool FromString(const std::string& utf8);
  bool FromWString(const std::wstring& wide);
  bool FromString(const char16* src, size_t length, bool copy);
  std::string ToString() const;
  std::wstring ToWString() const;
  operator std::string() const { return ToString(); }
  operator std::wstring() const { return ToWString(); }

  const cef_string_t* GetStruct() const;
  cef_string_t* GetWritableStruct();
  void Attach(cef_string_t* str, bool owner);
  void Detach();

  bool operator<(const CefString& o) const { return compare(o) < 0; }
  bool operator<=(const CefString& o) const { return compare(o) <= 0; }
  bool operator>(const CefString& o) const { return compare(o) > 0; }
  bool operator>=(const CefString& o) const { return compare(o) >= 0; }
  bool operator==(const CefString& o) const { return compare(o) == 0; }
  bool operator!=(const CefString& o) const { return compare(o) != 0; }

 private:
  void Own();

  cef_string_t* string_;
  bool owner_;
};

inline std::ostream& operator<<(std::ostream& out, const CefString& s) {
  return out << s.ToString();
}

// Free helpers on the C structure, as the settings structures need them.
extern "C" {
CEF_EXPORT int cef_string_utf16_set(const char16* src, size_t src_len, cef_string_t* output,
                                    int copy);
CEF_EXPORT void cef_string_utf16_clear(cef_string_t* str);
}
#define cef_string_set cef_string_utf16_set
#define cef_string_clear cef_string_utf16_clear
