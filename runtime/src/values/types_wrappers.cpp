/*
 * Gives the C settings and window-info structs value semantics. Copying bitwise-copies every plain
 * field, then replaces each cef_string_t member with a fresh deep copy, so two objects never share
 * or double-free one buffer. Assignment clears the old strings before overwriting them, and
 * destructors clear them. Each helper lists the string members by hand, so a new string member
 * must be added to both the copy list and the clear list.
 */
#include "include/internal/cef_types_wrappers.h"

#include <cstring>

namespace {

// Deep copy of one string member; the destination starts empty.
void CopyString(const cef_string_t& from, cef_string_t& to) {
  // After the memcpy, `to` still holds the source's pointer and dtor. It is reset, not cleared, so
  // the source's buffer is not freed.
  to = cef_string_t();
  if (from.str && from.length) cef_string_utf16_set(from.str, from.length, &to, 1);
}

void CopySettings(const cef_settings_t& from, cef_settings_t& to) {
  // Copies every field, including string members that point at the source's buffers; the calls
  // below replace each of those.
  std::memcpy(&to, &from, sizeof(to));
  CopyString(from.browser_subprocess_path, to.browser_subprocess_path);
  CopyString(from.framework_dir_path, to.framework_dir_path);
  CopyString(from.cache_path, to.cache_path);
  CopyString(from.user_data_path, to.user_data_path);
  CopyString(from.user_agent, to.user_agent);
  CopyString(from.product_version, to.product_version);
  CopyString(from.locale, to.locale);
  CopyString(from.log_file, to.log_file);
  CopyString(from.javascript_flags, to.javascript_flags);
  CopyString(from.resources_dir_path, to.resources_dir_path);
  CopyString(from.locales_dir_path, to.locales_dir_path);
  CopyString(from.accept_language_list, to.accept_language_list);
}

void ClearSettings(cef_settings_t& s) {
  for (cef_string_t* str :
       {&s.browser_subprocess_path, &s.framework_dir_path, &s.cache_path, &s.user_data_path,
        &s.user_agent, &s.product_version, &s.locale, &s.log_file, &s.javascript_flags,
        &s.resources_dir_path, &s.locales_dir_path, &s.accept_language_list})
    cef_string_utf16_clear(str);
}

// The one list of the eight string members, shared by the copy and clear loops. An index of 8 or
// more gives nullptr, and both loops stay within 0 to 7.
cef_string_t* BrowserSettingsStrings(cef_browser_settings_t& s, int i) {
  cef_string_t* all[] = {&s.standard_font_family,   &s.fixed_font_family,   &s.serif_font_family,
                         &s.sans_serif_font_family, &s.cursive_font_family, &s.fantasy_font_family,
                         &s.default_encoding,       &s.accept_language_list};
  return i < 8 ? all[i] : nullptr;
}

void CopyBrowserSettings(const cef_browser_settings_t& from, cef_browser_settings_t& to) {
  std::memcpy(&to, &from, sizeof(to));
  // The cast only lets the accessor take the address of members; `from` is read, never written.
  auto& src = const_cast<cef_browser_settings_t&>(from);
  for (int i = 0; i < 8; ++i)
    CopyString(*BrowserSettingsStrings(src, i), *BrowserSettingsStrings(to, i));
}

void ClearBrowserSettings(cef_browser_settings_t& s) {
  for (int i = 0; i < 8; ++i) cef_string_utf16_clear(BrowserSettingsStrings(s, i));
}

}  // namespace

CefSettings::CefSettings() : cef_settings_t() { size = sizeof(cef_settings_t); }
CefSettings::CefSettings(const CefSettings& other) : cef_settings_t() {
  CopySettings(other, *this);
}
CefSettings& CefSettings::operator=(const CefSettings& other) {
  if (this != &other) {
    // Old strings are freed first, because the memcpy inside CopySettings overwrites their
    // pointers and they would otherwise never be released.
    ClearSettings(*this);
    CopySettings(other, *this);
  }
  return *this;
}
CefSettings::~CefSettings() { ClearSettings(*this); }

CefBrowserSettings::CefBrowserSettings() : cef_browser_settings_t() {
  size = sizeof(cef_browser_settings_t);
}
CefBrowserSettings::CefBrowserSettings(const CefBrowserSettings& other) : cef_browser_settings_t() {
  CopyBrowserSettings(other, *this);
}
CefBrowserSettings& CefBrowserSettings::operator=(const CefBrowserSettings& other) {
  if (this != &other) {
    ClearBrowserSettings(*this);
    CopyBrowserSettings(other, *this);
  }
  return *this;
}
CefBrowserSettings::~CefBrowserSettings() { ClearBrowserSettings(*this); }

CefWindowInfo::CefWindowInfo() : cef_window_info_t() {}
CefWindowInfo::CefWindowInfo(const CefWindowInfo& other) : cef_window_info_t() {
  // The base subobject is copied explicitly by address, which copies only the C struct's fields.
  std::memcpy(static_cast<cef_window_info_t*>(this), static_cast<const cef_window_info_t*>(&other),
              sizeof(cef_window_info_t));
  window_name = cef_string_t();
  CopyString(other.window_name, window_name);
}
CefWindowInfo& CefWindowInfo::operator=(const CefWindowInfo& other) {
  if (this != &other) {
    cef_string_utf16_clear(&window_name);
    std::memcpy(static_cast<cef_window_info_t*>(this),
                static_cast<const cef_window_info_t*>(&other), sizeof(cef_window_info_t));
    window_name = cef_string_t();
    CopyString(other.window_name, window_name);
  }
  return *this;
}
CefWindowInfo::~CefWindowInfo() { cef_string_utf16_clear(&window_name); }

void CefWindowInfo::SetAsChild(cef_window_handle_t parent, RECT windowRect) {
  style = WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_TABSTOP | WS_VISIBLE;
  parent_window = parent;
  x = windowRect.left;
  y = windowRect.top;
  // Size comes from the rectangle's corners. The rectangle {10, 20, 110, 70} gives x 10, y 20,
  // width 100 and height 50.
  width = windowRect.right - windowRect.left;
  height = windowRect.bottom - windowRect.top;
}

void CefWindowInfo::SetAsPopup(cef_window_handle_t parent, const CefString& windowName) {
  style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_VISIBLE;
  parent_window = parent;
  // CW_USEDEFAULT leaves the position and size of the popup to the system.
  x = y = width = height = CW_USEDEFAULT;
  // Copies the name into a buffer the struct owns. The set clears any earlier name first.
  cef_string_utf16_set(windowName.c_str(), windowName.length(), &window_name, 1);
}

void CefWindowInfo::SetAsWindowless(cef_window_handle_t parent) {
  // Only the flag and parent change; the style and geometry keep whatever they held.
  windowless_rendering_enabled = 1;
  parent_window = parent;
}
