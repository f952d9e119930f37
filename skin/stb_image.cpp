// stb_image's memory comes from the toolkit's scratch blocks: decoding the
// same pictures again reuses the pages of the last decode.
#include "skin/scratch_memory.h"
#define STBI_MALLOC(size) SkinUI::Scratch::Allocate(size)
#define STBI_REALLOC(block, size) SkinUI::Scratch::Reallocate(block, size)
#define STBI_FREE(block) SkinUI::Scratch::Free(block)
#define STB_IMAGE_IMPLEMENTATION
#include "skin/stb_image_config.h"
