#pragma once

#include <stddef.h>

#include "include/base/cef_basictypes.h"

#ifdef __cplusplus
extern "C" {
#endif

// UTF-16 string as the runtime's structures carry it. dtor frees str when
// the structure owns its characters.
typedef struct _cef_string_utf16_t {
  char16* str;
  size_t length;
  void (*dtor)(char16* str);
} cef_string_utf16_t;

typedef cef_string_utf16_t cef_string_t;
typedef char16 cef_char_t;

#ifdef __cplusplus
}
#endif
