/*
 * C++ faces of the C structures in cef_types.h, plus small geometry types. The settings and
 * window-info wrappers are exported from the DLL and own their string members, so copies go
 * through their declared copy constructor and assignment. The popup-feature and main-args wrappers
 * only value-initialize their base structure, zeroing every field.
 */
#pragma once

#include "include/internal/cef_string.h"
#include "include/internal/cef_types.h"

// Value wrappers over the C structures: zeroed on construction, size field
// set, and their strings freed on destruction.
struct CEF_EXPORT CefSettings : public cef_settings_t {
  CefSettings();
  CefSettings(const CefSettings& other);
  CefSettings& operator=(const CefSettings& other);
  ~CefSettings();
};

struct CEF_EXPORT CefBrowserSettings : public cef_browser_settings_t {
  CefBrowserSettings();
  CefBrowserSettings(const CefBrowserSettings& other);
  CefBrowserSettings& operator=(const CefBrowserSettings& other);
  ~CefBrowserSettings();
};

class CEF_EXPORT CefWindowInfo : public cef_window_info_t {
 public:
  CefWindowInfo();
  CefWindowInfo(const CefWindowInfo& other);
  CefWindowInfo& operator=(const CefWindowInfo& other);
  ~CefWindowInfo();

  void SetAsChild(cef_window_handle_t parent, RECT windowRect);
  void SetAsPopup(cef_window_handle_t parent, const CefString& windowName);
  void SetAsWindowless(cef_window_handle_t parent);
};

struct CefPopupFeatures : public cef_popup_features_t {
  CefPopupFeatures() : cef_popup_features_t() {}
};

class CefMainArgs : public cef_main_args_t {
 public:
  CefMainArgs() : cef_main_args_t() {}
  // Explicit, so an HINSTANCE never converts to CefMainArgs implicitly.
  explicit CefMainArgs(HINSTANCE hInstance) : cef_main_args_t() { instance = hInstance; }
};

// Each geometry helper defaults to all zeros.
struct CefRect {
  int x = 0, y = 0, width = 0, height = 0;
  CefRect() = default;
  CefRect(int x_, int y_, int w, int h) : x(x_), y(y_), width(w), height(h) {}
};
struct CefSize {
  int width = 0, height = 0;
  CefSize() = default;
  CefSize(int w, int h) : width(w), height(h) {}
};
struct CefPoint {
  int x = 0, y = 0;
  CefPoint() = default;
  CefPoint(int x_, int y_) : x(x_), y(y_) {}
};

typedef cef_window_handle_t CefWindowHandle;
typedef cef_cursor_handle_t CefCursorHandle;
typedef cef_process_id_t CefProcessId;
typedef cef_thread_id_t CefThreadId;
typedef cef_value_type_t CefValueType;
