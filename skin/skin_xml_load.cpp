// The loading half of CSkinXml: files and byte buffers in the skin's
// encodings, converted to the ANSI code page before parsing.
#include <windows.h>

#include "common/unique_handle.h"
#include "skin/skin_xml.h"

namespace SkinUI {
namespace {

// Converts `units` UTF-16 units to the ANSI code page in two calls, the first only measuring the
// needed length and the second filling a string of that length; empty input or a failed measuring
// call gives an empty string.
std::string WideToAnsiText(const wchar_t* text, size_t units) {
  if (units == 0) return {};
  int length = WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(units), nullptr, 0, nullptr, nullptr);
  if (length <= 0) return {};
  std::string out(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(units), out.data(), length, nullptr, nullptr);
  return out;
}

}  // namespace

// Both Unicode encodings are decoded into a wide string and narrowed by WideToAnsiText before
// LoadText parses them, while Ansi bytes are handed over as they are.
bool CSkinXml::LoadFromMem(const uint8_t* bytes, size_t size, SkinXmlEncoding encoding) {
  // Conversions take int lengths.
  if (size >= 0x3FFFFFFF) {
    // Release comes before Fail so that a refused buffer leaves no earlier document readable.
    Release();
    return Fail("File too large", "");
  }
  switch (encoding) {
    case SkinXmlEncoding::Utf8: {
      // Skips the UTF-8 byte order mark, so marked and unmarked text load the same; `size > 2`
      // keeps the three reads in range.
      if (size > 2 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
        bytes += 3;
        size -= 3;
      }
      std::wstring wide;
      if (size > 0) {
        // The first call only measures; if it returns 0, `wide` stays empty and the text handed to
        // LoadText is empty too.
        int units = MultiByteToWideChar(CP_UTF8, 0, reinterpret_cast<const char*>(bytes),
                                        static_cast<int>(size), nullptr, 0);
        wide.resize(static_cast<size_t>(units > 0 ? units : 0));
        if (units > 0) {
          MultiByteToWideChar(CP_UTF8, 0, reinterpret_cast<const char*>(bytes), static_cast<int>(size),
                              wide.data(), units);
        }
      }
      return LoadText(WideToAnsiText(wide.data(), wide.size()));
    }
    case SkinXmlEncoding::Utf16: {
      // The byte order mark is required and chooses the byte order; without one the load fails
      // with "Unknown encoding".
      bool little = size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE;
      bool big = size >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF;
      if (!little && !big) {
        Release();
        return Fail("Unknown encoding", "");
      }
      // Units after the two-byte mark, with an odd trailing byte dropped: size 9 gives 9 / 2 - 1 =
      // 3 units taken from bytes 2 to 7. The mark check guarantees size >= 2, so this cannot wrap.
      size_t units = size / 2 - 1;
      std::wstring wide(units, L'\0');
      for (size_t i = 0; i < units; ++i) {
        uint8_t first = bytes[2 + 2 * i];
        uint8_t second = bytes[3 + 2 * i];
        // Each unit is built from its two bytes in the order the mark named, e.g. little-endian 3C
        // 00 gives 0x003C.
        wide[i] = static_cast<wchar_t>(little ? (first | (second << 8)) : ((first << 8) | second));
      }
      return LoadText(WideToAnsiText(wide.data(), wide.size()));
    }
    case SkinXmlEncoding::Ansi:
      return LoadText(std::string(reinterpret_cast<const char*>(bytes), size));
  }
  // Reached only for a value outside the enum.
  return false;
}

bool CSkinXml::LoadFromFile(const char* file_name, SkinXmlEncoding encoding) {
  // Released first, so every failure below leaves the document empty, with Fail recording only the
  // message.
  Release();
  korvac::UniqueFileHandle file(CreateFileA(file_name, GENERIC_READ, FILE_SHARE_READ, nullptr,
                                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return Fail("Error opening file", "");
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.get(), &size)) return Fail("Error opening file", "");
  if (size.QuadPart == 0) return Fail("File is empty", "");
  // kMaxFileSize is 4 MiB, so a file one byte longer is refused before anything is read.
  if (size.QuadPart > static_cast<LONGLONG>(kMaxFileSize)) return Fail("File too large", "");
  std::vector<uint8_t> bytes(static_cast<size_t>(size.QuadPart));
  DWORD read = 0;
  // A short read is treated as a failure, just as an error result is.
  if (!ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) ||
      read != bytes.size()) {
    return Fail("Could not read file", "");
  }
  return LoadFromMem(bytes.data(), bytes.size(), encoding);
}

}  // namespace SkinUI
