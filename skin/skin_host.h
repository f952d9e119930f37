#pragma once

#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "skin/gdi_handles.h"
#include "skin/image_loader.h"
#include "skin/ui_types.h"

namespace SkinUI {

class CControlUI;

// One registered font with its metrics.
struct TFontInfo {
  UniqueGdiObject font;
  std::string face;
  int size = 0;
  bool bold = false;
  bool underline = false;
  bool italic = false;
  TEXTMETRICA metrics{};
  bool has_metrics = false;

  HFONT handle() const { return static_cast<HFONT>(font.get()); }
};

// The skin host of one window: owns its control tree, paints it through an
// offscreen bitmap limited to the update area, turns the window's mouse,
// keyboard and timer messages into input events for the controls, keeps
// focus, hover and capture, shows tooltips, sends notifications to the
// window's listeners, and keeps the window-wide resources of the skin
// (fonts, images, default attribute lists, window settings).
//
// Everything runs on the user-interface thread.
class CSkinHostUI {
 public:
  CSkinHostUI();
  ~CSkinHostUI();
  CSkinHostUI(const CSkinHostUI&) = delete;
  CSkinHostUI& operator=(const CSkinHostUI&) = delete;

  void Init(HWND window);
  bool AttachDialog(CControlUI* root);
  // Makes `control` and everything below it known to this host; with
  // `init` each control with a parent is initialised.
  bool InitControls(CControlUI* control, CControlUI* parent = nullptr);
  void ReapObjects(CControlUI* control);
  CControlUI* GetRoot() const { return root_; }

  bool AddNotifier(INotifyUI* notifier);
  bool RemoveNotifier(INotifyUI* notifier);
  bool AddMessageFilter(IMessageFilterUI* filter);
  bool RemoveMessageFilter(IMessageFilterUI* filter);
  bool AddTranslateAccelerator(ITranslateAccelerator* translator);
  bool RemoveTranslateAccelerator(ITranslateAccelerator* translator);
  bool AddPostPaint(CControlUI* control);
  bool RemovePostPaint(CControlUI* control);
  bool AddDelayedCleanup(CControlUI* control);

  // The window's messages; true when handled (`result` then holds the
  // answer).
  bool MessageHandler(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result);
  // Tab, system keys and Alt shortcuts before dispatch; true when consumed.
  bool PreMessageHandler(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result);
  bool TranslateAccelerator(MSG* msg);

  CControlUI* FindControl(const char* name) const;
  CControlUI* FindControl(POINT point) const;
  CControlUI* FindSubControlByPoint(CControlUI* parent, POINT point) const;
  CControlUI* FindSubControlByName(CControlUI* parent, const char* name) const;

  HWND GetPaintWindow() const { return window_; }
  HDC GetPaintDC() const { return paint_dc_.get(); }
  POINT GetMousePos() const { return last_mouse_; }
  SIZE GetClientSize() const;

  CControlUI* GetFocus() const { return focus_; }
  void SetFocus(CControlUI* control);
  void SetFocusNeeded(CControlUI* control);
  bool SetNextTabControl(bool forward = true);

  bool SetTimer(CControlUI* control, UINT id, UINT elapse);
  bool KillTimer(CControlUI* control, UINT id);
  void KillTimer(CControlUI* control);
  void RemoveAllTimers();

  void SetCapture();
  void ReleaseCapture();
  bool IsCaptured() const { return mouse_captured_; }

  void SendNotify(CControlUI* control, const char* type, WPARAM wparam = 0, LPARAM lparam = 0);
  void SendNotify(NotifyMsgUI& msg);

  void Invalidate(const RECT& rect);
  void NeedUpdate() { update_needed_ = true; }
  bool IsUpdateNeeded() const { return update_needed_; }

  // Window settings of the skin.
  SIZE GetInitSize() const { return init_size_; }
  void SetInitSize(int cx, int cy);
  RECT GetSizeBox() const { return size_box_; }
  void SetSizeBox(const RECT& box) { size_box_ = box; }
  RECT GetCaptionRect() const { return caption_; }
  void SetCaptionRect(const RECT& caption) { caption_ = caption; }
  SIZE GetRoundCorner() const { return round_corner_; }
  void SetRoundCorner(int cx, int cy) { round_corner_ = SIZE{cx, cy}; }
  SIZE GetMinInfo() const { return min_info_; }
  void SetMinInfo(int cx, int cy);
  SIZE GetMaxInfo() const { return max_info_; }
  void SetMaxInfo(int cx, int cy);
  bool IsShowUpdateRect() const { return show_update_rect_; }
  void SetShowUpdateRect(bool show) { show_update_rect_ = show; }
  BYTE GetTransparent() const { return opacity_; }
  void SetTransparent(int opacity);
  bool IsBackgroundTransparent() const { return background_transparent_; }
  void SetBackgroundTransparent(bool transparent) { background_transparent_ = transparent; }

  uint32_t GetDefaultDisabledColor() const;
  void SetDefaultDisabledColor(uint32_t color) { disabled_color_ = color; }
  uint32_t GetDefaultFontColor() const;
  void SetDefaultFontColor(uint32_t color) { font_color_ = color; }
  uint32_t GetDefaultLinkFontColor() const;
  void SetDefaultLinkFontColor(uint32_t color) { link_color_ = color; }
  uint32_t GetDefaultLinkHoverFontColor() const;
  void SetDefaultLinkHoverFontColor(uint32_t color) { link_hover_color_ = color; }
  uint32_t GetDefaultSelectedBkColor() const;
  void SetDefaultSelectedBkColor(uint32_t color) { selected_color_ = color; }

  // Stored only; nothing draws a shadow.
  void SetShadowPos(const int (&values)[6]);
  void GetShadowPos(int (&values)[6]) const;
  void SetShadowEnabled(bool enabled) { shadow_enabled_ = enabled; }
  bool IsShadowEnabled() const { return shadow_enabled_; }
  void SetShadowImage(const char* image);
  const std::string& GetShadowImage() const { return shadow_image_; }

  // Fonts: by index (the default font when out of range) or description.
  const TFontInfo* GetDefaultFontInfo();
  void SetDefaultFont(const char* face, int size, bool bold, bool underline, bool italic);
  // A font with an empty face takes the process-wide default face, when
  // one is set (SetDefaultFontFace).
  HFONT AddFont(const char* face, int size, bool bold, bool underline, bool italic);
  HFONT GetFont(int index);
  HFONT GetFont(const char* face, int size, bool bold, bool underline, bool italic);
  const TFontInfo* GetFontInfo(int index);
  const TFontInfo* GetFontInfo(HFONT font);
  size_t GetCustomFontCount() const { return fonts_.size(); }
  void RemoveAllFonts();

  // Images, cached under their name.
  const TImageInfo* GetImage(const char* name) const;
  const TImageInfo* GetImageEx(const char* name, const char* type = nullptr, uint32_t mask = 0, bool gray = false);
  const TImageInfo* AddImage(const char* name, const char* type = nullptr, uint32_t mask = 0, bool gray = false);
  bool RemoveImage(const char* name);
  void RemoveAllImages();
  void ReloadImages();
  size_t GetImageCount() const { return images_.size(); }

  // Default attribute lists by tag name; the first list of a name is kept.
  void AddDefaultAttributeList(const char* tag, const char* list);
  // Null when neither this host nor a parent host has one.
  const char* GetDefaultAttributeList(const char* tag) const;
  bool RemoveDefaultAttributeList(const char* tag);
  void RemoveAllDefaultAttributeList();

  bool AddOptionGroup(const char* group, CControlUI* option);
  const std::vector<CControlUI*>* GetOptionGroup(const char* group) const;
  void RemoveOptionGroup(const char* group, CControlUI* option);
  void RemoveAllOptionGroups();

  // Resources this host lacks are looked up in the parent host; refused
  // when it would make a cycle.
  bool SetParentResource(CSkinHostUI* parent);
  CSkinHostUI* GetParentResource() const { return parent_resource_; }

  void UsedVirtualWnd(bool used) { virtual_wnd_used_ = used; }
  bool IsVirtualWndUsed() const { return virtual_wnd_used_; }

  // Process-wide.
  static void SetInstance(HINSTANCE instance);
  static HINSTANCE GetInstance();
  static void SetResourceInstance(HINSTANCE instance);
  static HINSTANCE GetResourceInstance();
  // The face that the default font of every host made from now on, and
  // every font without a face of its own, uses (at most 31 bytes are
  // kept); empty (the start) leaves the system's choice.
  static void SetDefaultFontFace(const char* face);
  static const std::string& GetDefaultFontFace();
  static void SetHSL(bool use, short hue, short saturation, short lightness);
  static void GetHSL(short* hue, short* saturation, short* lightness);
  static bool IsHSLUsed();
  static void MessageLoop();
  static bool TranslateMessage(const MSG* msg);

  // The delayed-cleanup message: first application message + 1.
  static constexpr UINT kCleanupMessage = WM_APP + 1;

 private:
  struct TimerInfo {
    CControlUI* control;
    UINT local_id;
    HWND window;
    UINT_PTR system_id;
    bool killed;
  };

  void PaintPass();
  void SendEvent(CControlUI* control, InputEventUI& event);
  InputEventUI MakeEvent(int type, CControlUI* control) const;
  void CollectTabStops(CControlUI* control, std::vector<CControlUI*>& stops) const;
  CControlUI* FindShortcut(CControlUI* control, char key, bool& found_label) const;
  void ReapFromMaps(CControlUI* control);
  void ShowToolTip(CControlUI* control);
  void HideToolTip();
  // Where the tooltip of `control`, `size` large, hides no other control
  // the pointer acts on; client coordinates.
  POINT PlaceToolTip(CControlUI* control, SIZE size) const;
  SIZE MeasureToolTip(int max_width) const;
  void DestroyDelayedCleanup();
  void DropOffscreen();
  bool HandleMouse(UINT message, WPARAM wparam, LPARAM lparam);
  const TFontInfo* EnsureMetrics(TFontInfo* info);

  HWND window_ = nullptr;
  korvac::WindowDc paint_dc_;
  UniqueMemoryDc offscreen_dc_;
  UniqueGdiObject offscreen_bitmap_;
  uint32_t* offscreen_bits_ = nullptr;  // top-down, offscreen_size_.cx a row
  SIZE offscreen_size_{};
  UniqueMemoryDc background_dc_;
  UniqueGdiObject background_bitmap_;
  UniqueWindow tooltip_;
  TTTOOLINFOA tool_{};
  std::string tooltip_text_;
  bool tooltip_shown_ = false;
  POINT tooltip_mouse_{};  // where the pointer rested when it was shown
  BYTE opacity_ = 255;
  bool show_update_rect_ = false;

  CControlUI* root_ = nullptr;
  CControlUI* focus_ = nullptr;
  CControlUI* hover_ = nullptr;
  CControlUI* click_ = nullptr;
  CControlUI* key_ = nullptr;
  POINT last_mouse_{-1, -1};

  SIZE min_info_{};
  SIZE max_info_{};
  SIZE init_size_{};
  RECT size_box_{};
  SIZE round_corner_{};
  RECT caption_{};

  bool first_layout_ = true;
  bool update_needed_ = false;
  bool focus_needed_ = false;
  bool offscreen_paint_ = true;
  bool background_transparent_ = false;
  bool mouse_tracking_ = false;
  bool mouse_captured_ = false;
  bool virtual_wnd_used_ = false;

  UINT timer_counter_ = 4096;
  std::vector<INotifyUI*> notifiers_;
  std::vector<TimerInfo> timers_;
  std::vector<IMessageFilterUI*> message_filters_;
  std::vector<CControlUI*> post_paint_;
  std::vector<CControlUI*> delayed_cleanup_;
  std::vector<ITranslateAccelerator*> translators_;

  std::map<std::string, CControlUI*> names_;
  std::map<std::string, std::vector<CControlUI*>> option_groups_;
  std::map<std::string, std::unique_ptr<TImageInfo>> images_;
  // The bitmaps of the pictures RemoveAllImages let go: the repaint that
  // follows decodes the pictures again into those of their size, and frees
  // the others when it ends.
  SpareImages spare_images_;
  std::map<std::string, std::string> default_lists_;
  CSkinHostUI* parent_resource_ = nullptr;

  uint32_t disabled_color_ = 0xFFA7A6AA;
  uint32_t font_color_ = 0xFF000000;
  uint32_t link_color_ = 0xFF0000FF;
  uint32_t link_hover_color_ = 0xFFD3215F;
  uint32_t selected_color_ = 0xFFBAE4FF;

  TFontInfo default_font_;
  std::vector<std::unique_ptr<TFontInfo>> fonts_;

  bool shadow_enabled_ = false;
  int shadow_pos_[6] = {};
  std::string shadow_image_;
};

}  // namespace SkinUI
