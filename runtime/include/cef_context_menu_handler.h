#pragma once

#include "include/cef_base.h"

// Context menus keep the engine's default behaviour in this runtime.
class CefContextMenuHandler : public virtual CefBaseRefCounted {};
