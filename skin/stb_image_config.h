#pragma once

// stb_image as the toolkit builds it (Debian's libstb-dev, header only):
// the implementation is compiled once, in stb_image.cpp of this folder.
// No picture wider or higher than this is decoded.
#define STBI_MAX_DIMENSIONS 16384
#define STBI_NO_STDIO
#define STBI_NO_HDR
#define STBI_NO_LINEAR
#include <stb_image.h>
