/*
 * Holds UTF-16 text in the C struct cef_string_t, which either owns a malloc'd copy freed through
 * its dtor or borrows the caller's characters with no dtor. CefString wraps a pointer to such a
 * struct, either one it allocated and owns or one attached from elsewhere. When attached, every
 * assignment writes through into that outside struct. All text enters through FromString, which
 * takes a wide buffer, and leaves through c_str, ToString or ToWString; UTF-8 is converted with
 * korvac::Utf8ToWide and WideToUtf8.
 */
#include "include/internal/cef_string.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "common/text.h"

namespace {

void FreeChars(char16* str) { std::free(str); }

}  // namespace

// With copy set, the struct gets its own NUL-terminated copy that FreeChars releases on clear.
// With copy zero it only points at src, so src must outlive the struct. Returns 0 only for a null
// output or a failed allocation.
extern "C" int cef_string_utf16_set(const char16* src, size_t src_len, cef_string_t* output,
                                    int copy) {
  if (!output) return 0;
  // Clearing first releases any buffer the struct already owned. It also means a failed set leaves
  // the output empty rather than stale.
  cef_string_utf16_clear(output);
  // Null or empty input is a success that leaves the struct empty, with no allocation.
  if (!src || src_len == 0) return 1;
  if (copy) {
    auto* buf = static_cast<char16*>(std::malloc((src_len + 1) * sizeof(char16)));
    if (!buf) return 0;
    std::memcpy(buf, src, src_len * sizeof(char16));
    buf[src_len] = 0;
    output->str = buf;
    output->dtor = FreeChars;
  } else {
    // A borrowed buffer gets no dtor, so a later clear never frees memory this code did not
    // allocate.
    output->str = const_cast<char16*>(src);
    output->dtor = nullptr;
  }
  output->length = src_len;
  return 1;
}

extern "C" void cef_string_utf16_clear(cef_string_t* str) {
  if (!str) return;
  if (str->dtor && str->str) str->dtor(str->str);
  str->str = nullptr;
  str->length = 0;
  str->dtor = nullptr;
}

CefString::CefString() : string_(nullptr), owner_(false) {}

// Always deep-copies, so copying an attached string yields an owning one that does not write into
// the other's struct.
CefString::CefString(const CefString& other) : CefString() {
  FromString(other.c_str(), other.length(), true);
}

// The moved-from object is left empty and non-owning, so its destructor touches nothing it handed
// over.
CefString::CefString(CefString&& other) noexcept : string_(other.string_), owner_(other.owner_) {
  other.string_ = nullptr;
  other.owner_ = false;
}

CefString::CefString(const std::string& src) : CefString() { FromString(src); }
CefString::CefString(const char* src) : CefString() {
  if (src) FromString(std::string(src));
}
CefString::CefString(const std::wstring& src) : CefString() { FromWString(src); }
CefString::CefString(const wchar_t* src) : CefString() {
  if (src) FromWString(std::wstring(src));
}
// Attached without ownership: the caller's struct is neither cleared nor deleted by Detach, but
// later assignments write their text into it.
CefString::CefString(const cef_string_t* src) : CefString() {
  if (src) Attach(const_cast<cef_string_t*>(src), false);
}

CefString::~CefString() { Detach(); }

// Only an owned struct is emptied and deleted. An attached one is simply let go with its contents
// intact.
void CefString::Detach() {
  if (owner_ && string_) {
    cef_string_utf16_clear(string_);
    delete string_;
  }
  string_ = nullptr;
  owner_ = false;
}

void CefString::Attach(cef_string_t* str, bool owner) {
  Detach();
  string_ = str;
  owner_ = owner;
}

void CefString::Own() {
  if (!string_) {
    string_ = new cef_string_t();
    owner_ = true;
  }
}

CefString& CefString::operator=(const CefString& other) {
  if (this != &other) FromString(other.c_str(), other.length(), true);
  return *this;
}

CefString& CefString::operator=(CefString&& other) noexcept {
  if (this == &other) return *this;
  // Stealing the buffer is only allowed when this object owns its struct, or has none yet, and the
  // other owns its struct. Otherwise the text is copied.
  if (owner_ || !string_) {
    // Take the other's buffer when both own theirs; an attached string must
    // keep writing through to the structure it belongs to.
    if (other.owner_) {
      Detach();
      string_ = other.string_;
      owner_ = true;
      other.string_ = nullptr;
      other.owner_ = false;
      return *this;
    }
  }
  FromString(other.c_str(), other.length(), true);
  return *this;
}

CefString& CefString::operator=(const std::string& src) {
  FromString(src);
  return *this;
}
CefString& CefString::operator=(const char* src) {
  FromString(src ? std::string(src) : std::string());
  return *this;
}
CefString& CefString::operator=(const std::wstring& src) {
  FromWString(src);
  return *this;
}
CefString& CefString::operator=(const wchar_t* src) {
  FromWString(src ? std::wstring(src) : std::wstring());
  return *this;
}

// Never returns null. An empty or unset string yields an empty literal.
const char16* CefString::c_str() const { return string_ && string_->str ? string_->str : L""; }
size_t CefString::length() const { return string_ ? string_->length : 0; }
bool CefString::empty() const { return length() == 0; }

int CefString::compare(const CefString& other) const {
  size_t a = length(), b = other.length();
  // Compares the common prefix, then lets length break ties. For "ab" against "abc", the two
  // characters match, a=2 < b=3, so the result is -1.
  int r = std::wmemcmp(c_str(), other.c_str(), a < b ? a : b);
  if (r != 0) return r;
  return a < b ? -1 : (a > b ? 1 : 0);
}

// Empties the struct but keeps it, so an attached struct stays attached.
void CefString::clear() {
  if (string_) cef_string_utf16_clear(string_);
}

bool CefString::FromString(const char16* src, size_t length, bool copy) {
  if (!src || length == 0) {
    clear();
    return true;
  }
  Own();
  // Setting a string to its own buffer returns early, because cef_string_utf16_set would free that
  // buffer in its clear before copying from it.
  if (src == string_->str) return true;
  return cef_string_utf16_set(src, length, string_, copy) != 0;
}

bool CefString::FromString(const std::string& utf8) {
  std::wstring wide = korvac::Utf8ToWide(utf8);
  return FromString(wide.data(), wide.size(), true);
}

bool CefString::FromWString(const std::wstring& wide) {
  return FromString(wide.data(), wide.size(), true);
}

std::string CefString::ToString() const {
  return korvac::WideToUtf8(std::wstring_view(c_str(), length()));
}

std::wstring CefString::ToWString() const { return std::wstring(c_str(), length()); }

const cef_string_t* CefString::GetStruct() const { return string_; }
// Own allocates an empty struct when there is none, so callers always get a non-null pointer.
cef_string_t* CefString::GetWritableStruct() {
  Own();
  return string_;
}
