/*
 * Thread assertions: each macro DCHECKs CefCurrentlyOn for one thread id, so it checks only where
 * DCHECK is active.
 */
#pragma once

#include "include/base/cef_logging.h"
#include "include/cef_task.h"

#define CEF_REQUIRE_THREAD(id) DCHECK(CefCurrentlyOn(id))
#define CEF_REQUIRE_UI_THREAD() CEF_REQUIRE_THREAD(TID_UI)
#define CEF_REQUIRE_IO_THREAD() CEF_REQUIRE_THREAD(TID_IO)
#define CEF_REQUIRE_RENDERER_THREAD() CEF_REQUIRE_THREAD(TID_RENDERER)
