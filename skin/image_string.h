#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "skin/geometry.h"

namespace SkinUI {

// One picture that an image string asks to draw, with the keys read up to
// the point where it was drawn.
struct ImageDraw {
  std::string name;  // file name, or a decimal resource id with a type
  std::string type;  // resource type; empty for a file
  SkinRect dest;     // in client coordinates, already cut to the control
  SkinRect source;   // image pixels; all zero = the whole image
  SkinRect corner;   // nine-patch borders
  uint32_t mask = 0;
  uint8_t fade = 255;
  bool hole = false;
  bool xtiled = false;
  bool ytiled = false;
  bool gray = false;
};

// Reads an image string and its modifier string (whose keys override the
// image string's) for a control at `item`, and returns the pictures to draw
// in order: a file, res or restype item that follows an earlier file or
// restype item draws what was described before it. The last picture
// described is always returned last.
//
//   file='a.png' dest='0,0,10,10' source='0,0,10,10' corner='2,2,2,2'
//   res='110' restype='png' mask='#FFFF00FF' fade='128' hole='true'
//   xtiled='true' ytiled='true' gray='true'
//
// A string with no such item is taken whole as a file name.
std::vector<ImageDraw> ParseImageString(const char* image, const char* modifier, const SkinRect& item);

}  // namespace SkinUI
