#define STB_IMAGE_IMPLEMENTATION
#include "skin/stb_image_config.h"
