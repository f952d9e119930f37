#include "skin/image_string.h"

#include <algorithm>
#include <cstring>

#include "skin/markup_text.h"
#include "skin/markup_values.h"

namespace SkinUI {
namespace {

inline void SkipBlanks(const char*& p) {
  while (IsMarkupSpace(*p)) ++p;
}

// Reads one key='value' item; false when the text holds none at `p`.
bool ReadItem(const char*& p, std::string& key, std::string& value) {
  key.clear();
  value.clear();
  SkipBlanks(p);
  while (*p != '\0' && *p != '=' && !IsMarkupSpace(*p)) {
    const char* next = NextChar(p);
    key.append(p, next);
    p = next;
  }
  SkipBlanks(p);
  if (*p != '=') return false;
  ++p;
  SkipBlanks(p);
  if (*p != '\'') return false;
  ++p;
  while (*p != '\0' && *p != '\'') {
    const char* next = NextChar(p);
    value.append(p, next);
    p = next;
  }
  if (*p != '\'') return false;
  ++p;
  return true;
}

}  // namespace

std::vector<ImageDrawSpec> ParseImageString(const char* image, const char* modifier, const SkinRect& item) {
  std::vector<ImageDrawSpec> out;
  ImageDrawSpec spec;
  spec.name = image != nullptr ? image : "";
  spec.dest = item;
  int named = 0;  // file and restype items read so far

  std::string key;
  std::string value;
  const char* strings[2] = {image, modifier};
  for (const char* p : strings) {
    if (p == nullptr) continue;
    while (*p != '\0') {
      if (!ReadItem(p, key, value)) break;
      if (!value.empty()) {
        const char* v = value.c_str();
        if (key == "file" || key == "res") {
          if (named > 0) out.push_back(spec);
          spec.name = value;
          if (key == "file") ++named;
        } else if (key == "restype") {
          if (named > 0) out.push_back(spec);
          spec.type = value;
          ++named;
        } else if (key == "dest") {
          int n[4];
          ParseNumberList(v, n, 4);
          spec.dest.left = item.left + n[0];
          spec.dest.top = item.top + n[1];
          spec.dest.right = std::min(item.left + n[2], item.right);
          spec.dest.bottom = std::min(item.top + n[3], item.bottom);
        } else if (key == "source") {
          int n[4];
          ParseNumberList(v, n, 4);
          spec.source = {n[0], n[1], n[2], n[3]};
        } else if (key == "corner") {
          int n[4];
          ParseNumberList(v, n, 4);
          spec.corner = {n[0], n[1], n[2], n[3]};
        } else if (key == "mask") {
          spec.mask = ParseColor(v);
        } else if (key == "fade") {
          int fade = ParseNumber(v);
          spec.fade = static_cast<uint8_t>(std::clamp(fade, 0, 255));
        } else if (key == "hole") {
          spec.hole = ParseBool(v);
        } else if (key == "xtiled") {
          spec.xtiled = ParseBool(v);
        } else if (key == "ytiled") {
          spec.ytiled = ParseBool(v);
        } else if (key == "gray") {
          spec.gray = ParseBool(v);
        }
      }
      // Another item only after exactly one space.
      if (*p != ' ') break;
      ++p;
    }
  }
  out.push_back(spec);
  return out;
}

}  // namespace SkinUI
