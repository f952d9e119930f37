/*
 * Reads a file's product version from its Windows version resource. It sizes the block, loads it,
 * takes the first language and code-page pair from the translation table, and queries that pair's
 * ProductVersion string. RunningProductVersion applies this to the executable's own path.
 */
#include "client/product_version.h"

#include <windows.h>

#include <cwchar>
#include <memory>
#include <new>

namespace korvac {

std::wstring ProductVersionOf(const std::wstring& path) {
  if (path.empty()) return std::wstring();
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  if (size == 0) return std::wstring();
  // Nothrow allocation: a block size the heap cannot meet gives the empty string rather than an
  // exception.
  std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[size]);
  if (!block || !GetFileVersionInfoW(path.c_str(), 0, size, block.get())) return std::wstring();

  void* translations = nullptr;
  UINT translations_size = 0;
  // Fewer than four bytes means there is not even one (language, code page) pair, so no query key
  // can be built.
  if (!VerQueryValueW(block.get(), L"\\VarFileInfo\\Translation", &translations,
                      &translations_size) ||
      translations_size < sizeof(DWORD)) {
    return std::wstring();
  }
  // The table holds WORD pairs (language, code page); the query key wants the
  // language in the high half.
  const WORD* first = static_cast<const WORD*>(translations);
  // For example, language 0x0409 with code page 0x04B0 gives 0x040904B0, which the query below
  // writes as 040904b0.
  const unsigned long language_code_page = (static_cast<unsigned long>(first[0]) << 16) | first[1];

  constexpr size_t kQueryLength = 128;
  std::unique_ptr<wchar_t[]> query(new (std::nothrow) wchar_t[kQueryLength]);
  if (!query) return std::wstring();
  std::swprintf(query.get(), kQueryLength, L"\\StringFileInfo\\%08lx\\%ls", language_code_page,
                L"ProductVersion");

  void* value = nullptr;
  UINT value_length = 0;
  if (!VerQueryValueW(block.get(), query.get(), &value, &value_length) || value == nullptr) {
    return std::wstring();
  }
  // The length counts the terminating NUL when there is one; stop at it.
  const wchar_t* text = static_cast<const wchar_t*>(value);
  return std::wstring(text, wcsnlen(text, value_length));
}

std::wstring RunningProductVersion() {
  wchar_t path[1024] = {};
  GetModuleFileNameW(nullptr, path, 1024);
  return ProductVersionOf(path);
}

}  // namespace korvac
