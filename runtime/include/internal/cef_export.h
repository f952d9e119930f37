#pragma once

// The runtime exports its C++ classes directly: both sides are built by the
// same MinGW compiler, so no C translation layer is needed at the boundary.
#if defined(KORVAC_BUILDING_LIBCEF)
#define CEF_EXPORT __declspec(dllexport)
#else
#define CEF_EXPORT __declspec(dllimport)
#endif
