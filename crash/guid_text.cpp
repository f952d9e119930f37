/*
 * Formats a GUID as lowercase 8-4-4-4-12 hexadecimal text and makes fresh ones; an empty string
 * tells the caller that CoCreateGuid failed.
 */
#include "crash/guid_text.h"

#include <objbase.h>

#include <cwchar>

namespace korvac {

std::wstring GuidText(const GUID& guid) {
  // Thirty-two digits and four hyphens make 36 characters, plus the terminating NUL.
  wchar_t text[37] = {};
  swprintf(text, 37, L"%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x",
           static_cast<unsigned>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1],
           guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6],
           guid.Data4[7]);
  return text;
}

std::wstring NewGuidText() {
  GUID guid{};
  // CoCreateGuid needs no COM initialisation of the calling thread.
  if (FAILED(CoCreateGuid(&guid))) return {};
  return GuidText(guid);
}

}  // namespace korvac
