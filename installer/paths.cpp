#include "installer/paths.h"

#include <windows.h>
#include <shlobj.h>

#include <cctype>
#include <cstdio>
#include <memory>

#include "common/unique_handle.h"

namespace korvac {
namespace {

// Byte length of the character that starts at `offset`.
size_t CharLength(const std::string& text, size_t offset) {
  if (offset + 1 < text.size() && IsDBCSLeadByte(static_cast<BYTE>(text[offset]))) return 2;
  return 1;
}

// Offset of the last character of `text` (npos when empty).
size_t LastCharOffset(const std::string& text) {
  size_t last = std::string::npos;
  for (size_t i = 0; i < text.size(); i += CharLength(text, i)) last = i;
  return last;
}

// Trailing blanks cannot be trail bytes (those start at 0x40), so a byte scan
// from the end is safe here.
void TrimTrailingBlanks(std::string& path) {
  while (!path.empty() && path.back() == ' ') path.pop_back();
}

// First single-byte backslash at or after `from`, npos when none.
size_t FindBackslash(const std::string& text, size_t from) {
  for (size_t i = 0; i < text.size(); i += CharLength(text, i)) {
    if (i >= from && text[i] == '\\') return i;
  }
  return std::string::npos;
}

bool EndsWithBackslash(const std::string& text) {
  const size_t last = LastCharOffset(text);
  return last != std::string::npos && text[last] == '\\' && CharLength(text, last) == 1;
}

bool PathExists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsDeviceName(std::string component) {
  // Windows resolves "CON", "con.txt" and "CON  " alike to the device.
  const size_t dot = component.find('.');
  if (dot != std::string::npos) component.resize(dot);
  while (!component.empty() && component.back() == ' ') component.pop_back();
  for (char& c : component) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (const char* device : kDevices) {
    if (component == device) return true;
  }
  if (component.size() == 4 &&
      (component.compare(0, 3, "COM") == 0 || component.compare(0, 3, "LPT") == 0)) {
    return component[3] >= '0' && component[3] <= '9';
  }
  return false;
}

bool IsSafeComponent(const std::string& component) {
  if (component.empty()) return false;  // "a//b" or a leading slash
  // Windows drops trailing dots and blanks, so ". ." or "..." would name
  // the folder itself or its parent.
  if (component.find_first_not_of(". ") == std::string::npos) return false;
  for (unsigned char c : component) {
    if (c < 0x20 || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' ||
        c == '|') {
      return false;
    }
  }
  return !IsDeviceName(component);
}

}  // namespace

void EnsureTrailingBackslash(std::string& path) {
  TrimTrailingBlanks(path);
  if (!path.empty() && !EndsWithBackslash(path)) path += '\\';
}

void StripTrailingBackslash(std::string& path) {
  TrimTrailingBlanks(path);
  if (EndsWithBackslash(path)) path.pop_back();
}

bool MakeDirectories(const std::string& path) {
  std::string prefix;
  std::string rest;
  const size_t drive = path.find(":\\");
  const size_t unc = path.find("\\\\");
  if (drive != std::string::npos) {
    prefix = path.substr(0, drive + 2);
  } else if (unc != std::string::npos) {
    prefix = path.substr(0, unc + 2);
  }
  rest = path.substr(prefix.size());

  for (bool last = false; !last;) {
    if (rest.size() < 2) {
      prefix += rest;
      rest.clear();
      last = true;
    } else {
      const size_t slash = FindBackslash(rest, 1);
      if (slash != std::string::npos) {
        prefix += rest.substr(0, slash);
        rest.erase(0, slash);
      } else {
        prefix += rest;
        rest.clear();
        last = true;
      }
    }
    if (!PathExists(prefix) && !CreateDirectoryA(prefix.c_str(), nullptr)) return false;
  }
  return true;
}

bool FolderExists(const std::string& path) {
  std::string copy = path;
  StripTrailingBackslash(copy);
  WIN32_FIND_DATAA found{};
  UniqueFindHandle find(FindFirstFileA(copy.c_str(), &found));
  return find && (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::string ShellFolder(int csidl) {
  char folder[MAX_PATH] = {};
  if (!SHGetSpecialFolderPathA(nullptr, folder, csidl, FALSE)) return std::string();
  return folder;
}

bool WriteWholeFile(const std::string& path, const void* data, size_t size) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(data, 1, size, file) == size;
  // Buffered data reaches the disk only at the close; a full disk may show
  // there.
  const bool closed = std::fclose(file) == 0;
  return written && closed;
}

std::string ParentFolderOf(const std::string& path) {
  size_t last = std::string::npos;
  for (size_t i = 0; i < path.size(); i += CharLength(path, i)) {
    if (path[i] == '\\') last = i;
  }
  return last == std::string::npos ? std::string() : path.substr(0, last);
}

std::string FindLinkOnPath(const std::string& path, size_t checked) {
  for (size_t i = 0; i <= path.size(); i += i < path.size() ? CharLength(path, i) : 1) {
    if (i < path.size() && path[i] != '\\') continue;
    const std::string prefix = path.substr(0, i);
    // "D:" and "D:\" name the drive, not a folder of it.
    if (i <= checked || prefix.empty() || prefix.back() == ':' || prefix.back() == '\\') continue;
    const DWORD attributes = GetFileAttributesA(prefix.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return std::string();  // the rest is to be made
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return prefix;
  }
  return std::string();
}

bool IsSafeEntryName(const std::string& name) {
  if (name.empty() || name.find('\0') != std::string::npos) return false;
  // A folder entry ends with a slash; its last (empty) component is fine.
  std::string body = name;
  if (body.back() == '/' || body.back() == '\\') body.pop_back();
  size_t start = 0;
  while (true) {
    const size_t end = body.find_first_of("/\\", start);
    const std::string component = body.substr(start, end - start);
    if (!IsSafeComponent(component)) return false;
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

}  // namespace korvac
