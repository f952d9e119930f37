#pragma once

// The runtime exports its C++ classes directly: both sides are built by the
// same MinGW compiler, so no C translation layer is needed at the boundary.
#if defined(KORVAC_BUILDING_LIBCEF)
#define CEF_EXPORT __declspec(dllexport)
#elif defined(KORVAC_LINKING_RUNTIME_CORE)
// A test program linking the runtime's static core instead of the DLL.
#define CEF_EXPORT
#else
#define CEF_EXPORT __declspec(dllimport)
#endif
