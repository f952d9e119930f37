/*
 * Parses skin image strings made of key='value' items. ReadItem pulls out one item at a time,
 * stepping with NextChar so multibyte characters stay whole. ParseImageString folds the items into
 * an ImageDraw and pushes a copy whenever a new picture starts after an earlier one. The image
 * string is read before the modifier string, so keys in the modifier overwrite those from the
 * image.
 */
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
  // A key ends at '=', at a blank or at the end of the text.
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
  // A value with no closing quote makes the item invalid, and the caller stops reading that
  // string.
  if (*p != '\'') return false;
  ++p;
  return true;
}

}  // namespace

std::vector<ImageDraw> ParseImageString(const char* image, const char* modifier, const SkinRect& item) {
  std::vector<ImageDraw> out;
  ImageDraw draw;
  draw.name = image != nullptr ? image : "";
  draw.dest = item;
  // Only file and restype add to this count, res does not. "res='110' restype='png'" yields one
  // draw, because neither item finds named above 0. "file='a.png' file='b.png'" yields a draw for
  // a.png and then one for b.png.
  int named = 0;  // file and restype items read so far

  std::string key;
  std::string value;
  const char* strings[2] = {image, modifier};
  for (const char* p : strings) {
    if (p == nullptr) continue;
    while (*p != '\0') {
      if (!ReadItem(p, key, value)) break;
      // An item with an empty value is read past but changes nothing.
      if (!value.empty()) {
        const char* v = value.c_str();
        if (key == "file" || key == "res") {
          if (named > 0) out.push_back(draw);
          draw.name = value;
          if (key == "file") ++named;
        } else if (key == "restype") {
          if (named > 0) out.push_back(draw);
          draw.type = value;
          ++named;
        } else if (key == "dest") {
          int n[4];
          ParseNumberList(v, n, 4);
          // Values are offsets from the control. Right and bottom are cut to the control but left
          // and top are not. With item.left 100 and item.right 150, dest '0,0,80,20' gives left
          // 100 and right min(180, 150) = 150.
          draw.dest.left = item.left + n[0];
          draw.dest.top = item.top + n[1];
          draw.dest.right = std::min(item.left + n[2], item.right);
          draw.dest.bottom = std::min(item.top + n[3], item.bottom);
        } else if (key == "source") {
          int n[4];
          ParseNumberList(v, n, 4);
          draw.source = {n[0], n[1], n[2], n[3]};
        } else if (key == "corner") {
          int n[4];
          ParseNumberList(v, n, 4);
          draw.corner = {n[0], n[1], n[2], n[3]};
        } else if (key == "mask") {
          draw.mask = ParseColor(v);
        } else if (key == "fade") {
          int fade = ParseNumber(v);
          // The value is clamped into a byte, so '300' becomes 255 and '-5' becomes 0.
          draw.fade = static_cast<uint8_t>(std::clamp(fade, 0, 255));
        } else if (key == "hole") {
          draw.hole = ParseBool(v);
        } else if (key == "xtiled") {
          draw.xtiled = ParseBool(v);
        } else if (key == "ytiled") {
          draw.ytiled = ParseBool(v);
        } else if (key == "gray") {
          draw.gray = ParseBool(v);
        }
      }
      // Another item only after exactly one space.
      if (*p != ' ') break;
      ++p;
    }
  }
  // Always pushed, so the result is never empty. When no item could be read, the name is still the
  // whole image string set above.
  out.push_back(draw);
  return out;
}

}  // namespace SkinUI
