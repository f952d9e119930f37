#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "skin/stack_layout.h"
#include "skin/ui_types.h"

namespace SkinUI {

class CSkinHostUI;
class CControlUI;

// Listeners a control offers (init, destroy, size, event, notify); each is
// called with the control, the event or the notification, and a listener
// that returns false declines it.
class CEventSource {
 public:
  using Listener = std::function<bool(void* param)>;
  void operator+=(Listener listener) { listeners_.push_back(std::move(listener)); }
  bool empty() const { return listeners_.empty(); }
  // False as soon as one listener declines.
  bool operator()(void* param) const;

 private:
  std::vector<Listener> listeners_;
};

using FindControlProc = CControlUI* (*)(CControlUI* control, void* data);

// The base of every control: the common skin attributes, position and
// layout requests, visibility and focus, painting in layers (background
// colour, background image, status image, text, border) and events that
// travel up the tree to the parent when a control does not handle them.
class CControlUI {
 public:
  CControlUI();
  CControlUI(const CControlUI&) = delete;
  CControlUI& operator=(const CControlUI&) = delete;
  virtual ~CControlUI();

  virtual const std::string& GetName() const { return name_; }
  virtual void SetName(const char* name) { name_ = name; }
  virtual const char* GetClass() const { return "ControlUI"; }
  // The control's face of that name ("Control", "Container", ...), or null.
  virtual void* GetInterface(const char* name);
  virtual UINT GetControlFlags() const { return 0; }
  virtual bool Activate();

  virtual CSkinHostUI* GetManager() const { return host_; }
  virtual void SetManager(CSkinHostUI* host, CControlUI* parent, bool init = true);
  virtual CControlUI* GetParent() const { return parent_; }

  virtual std::string GetText() const { return text_; }
  virtual void SetText(const char* text);

  virtual const RECT& GetPos() const { return item_; }
  virtual void SetPos(RECT rect);
  virtual int GetWidth() const { return item_.right - item_.left; }
  virtual int GetHeight() const { return item_.bottom - item_.top; }
  virtual int GetX() const { return item_.left; }
  virtual int GetY() const { return item_.top; }

  virtual RECT GetPadding() const { return padding_; }
  virtual void SetPadding(RECT padding);

  virtual SIZE GetFixedXY() const { return fixed_xy_; }
  virtual void SetFixedXY(SIZE xy);
  virtual int GetFixedWidth() const { return fixed_size_.cx; }
  virtual void SetFixedWidth(int width);
  virtual int GetFixedHeight() const { return fixed_size_.cy; }
  virtual void SetFixedHeight(int height);
  virtual int GetMinWidth() const { return min_size_.cx; }
  virtual void SetMinWidth(int width);
  virtual int GetMaxWidth() const { return max_size_.cx; }
  virtual void SetMaxWidth(int width);
  virtual int GetMinHeight() const { return min_size_.cy; }
  virtual void SetMinHeight(int height);
  virtual int GetMaxHeight() const { return max_size_.cy; }
  virtual void SetMaxHeight(int height);

  virtual void SetRelativePos(SIZE move, SIZE zoom);
  virtual void SetRelativeParentSize(SIZE size) { relative_.parent_size = {size.cx, size.cy}; }
  virtual RelativePos GetRelativePos() const { return relative_; }
  virtual bool IsRelativePos() const { return relative_.relative; }

  virtual const std::string& GetToolTip() const { return tooltip_; }
  virtual void SetToolTip(const char* text) { tooltip_ = text; }
  virtual void SetToolTipWidth(int width) { tooltip_width_ = width; }
  virtual int GetToolTipWidth() const { return tooltip_width_; }

  virtual char GetShortcut() const { return shortcut_; }
  virtual void SetShortcut(char key) { shortcut_ = key; }
  virtual bool IsContextMenuUsed() const { return menu_used_; }
  virtual void SetContextMenuUsed(bool used) { menu_used_ = used; }
  virtual const std::string& GetUserData() const { return user_data_; }
  virtual void SetUserData(const char* text) { user_data_ = text; }
  virtual UINT_PTR GetTag() const { return tag_; }
  virtual void SetTag(UINT_PTR tag) { tag_ = tag; }

  virtual bool IsVisible() const { return visible_ && intern_visible_; }
  virtual void SetVisible(bool visible = true);
  // Visibility through the parent; a container passes its own down.
  virtual void SetInternVisible(bool visible = true);
  virtual bool IsEnabled() const { return enabled_; }
  virtual void SetEnabled(bool enabled = true);
  virtual bool IsMouseEnabled() const { return mouse_enabled_; }
  virtual void SetMouseEnabled(bool enabled = true) { mouse_enabled_ = enabled; }
  virtual bool IsKeyboardEnabled() const { return keyboard_enabled_; }
  virtual void SetKeyboardEnabled(bool enabled = true) { keyboard_enabled_ = enabled; }
  virtual bool IsFocused() const { return focused_; }
  virtual void SetFocus();
  virtual bool IsFloat() const { return float_; }
  virtual void SetFloat(bool floating = true);

  virtual CControlUI* FindControl(FindControlProc proc, void* data, UINT flags);

  virtual void Init();
  virtual void DoInit() {}
  virtual void Event(InputEventUI& event);
  virtual void DoEvent(InputEventUI& event);

  virtual void SetAttribute(const char* name, const char* value);

  virtual SIZE EstimateSize(SIZE available);

  virtual void DoPaint(HDC dc, const RECT& paint);
  virtual void PaintBkColor(HDC dc);
  virtual void PaintBkImage(HDC dc);
  virtual void PaintStatusImage(HDC dc) { (void)dc; }
  virtual void PaintText(HDC dc) { (void)dc; }
  virtual void PaintBorder(HDC dc);
  virtual void DoPostPaint(HDC dc, const RECT& paint) { (void)dc, (void)paint; }

  // Applies a list of name="value" pairs with SetAttribute, in order.
  void ApplyAttributeList(const char* list);
  void Invalidate();
  bool IsUpdateNeeded() const { return update_needed_; }
  void NeedUpdate();
  void NeedParentUpdate();
  // Draws an image string (and a modifier whose keys override it) over the
  // control; false only when there is no host or device context.
  bool DrawImage(HDC dc, const char* image, const char* modifier = nullptr);
  // Whether the control's own background (an opaque colour, or one opaque
  // picture drawn whole over the rectangle) covers every pixel of `rect`,
  // so that nothing painted before it there can show through.
  bool PaintsOpaque(const RECT& rect);
  bool SetTimer(UINT id, UINT elapse);
  void KillTimer(UINT id);

  const std::string& GetVirtualWnd() const;
  void SetVirtualWnd(const char* name);

  const std::string& GetBkImage() const { return bk_image_; }
  void SetBkImage(const char* image);
  const std::string& GetForeImage() const { return fore_image_; }
  void SetForeImage(const char* image);
  uint32_t GetBkColor() const { return bk_color_; }
  void SetBkColor(uint32_t color);
  uint32_t GetBkColor2() const { return bk_color2_; }
  void SetBkColor2(uint32_t color);
  uint32_t GetBkColor3() const { return bk_color3_; }
  void SetBkColor3(uint32_t color);
  uint32_t GetBorderColor() const { return border_color_; }
  void SetBorderColor(uint32_t color);
  uint32_t GetFocusBorderColor() const { return focus_border_color_; }
  void SetFocusBorderColor(uint32_t color);
  bool IsColorHSL() const { return color_hsl_; }
  void SetColorHSL(bool adjust);
  int GetBorderSize() const { return border_size_; }
  void SetBorderSize(int size);
  RECT GetBorderSizes() const { return border_sides_; }
  void SetBorderSize(RECT sides);
  void SetLeftBorderSize(int size);
  void SetTopBorderSize(int size);
  void SetRightBorderSize(int size);
  void SetBottomBorderSize(int size);
  int GetBorderStyle() const { return border_style_; }
  void SetBorderStyle(int style);
  SIZE GetBorderRound() const { return border_round_; }
  void SetBorderRound(SIZE round);

  // The control's colour after the process-wide hue, saturation and
  // lightness adjustment, when it asks for one.
  uint32_t AdjustColor(uint32_t color) const;

  CEventSource OnInit;
  CEventSource OnDestroy;
  CEventSource OnSize;
  CEventSource OnEvent;
  CEventSource OnNotify;

 protected:
  CSkinHostUI* host_ = nullptr;
  CControlUI* parent_ = nullptr;
  std::string virtual_wnd_;
  std::string name_;
  bool update_needed_ = true;
  bool menu_used_ = false;
  RECT item_{};
  RECT padding_{};
  SIZE fixed_xy_{};
  SIZE fixed_size_{};
  SIZE min_size_{};
  SIZE max_size_{9999, 9999};
  bool visible_ = true;
  bool intern_visible_ = true;
  bool enabled_ = true;
  bool mouse_enabled_ = true;
  bool keyboard_enabled_ = true;
  bool focused_ = false;
  bool float_ = false;
  bool set_pos_ = false;  // SetPos is telling its size listeners
  RelativePos relative_;

  std::string text_;
  std::string tooltip_;
  char shortcut_ = 0;
  std::string user_data_;
  UINT_PTR tag_ = 0;

  uint32_t bk_color_ = 0;
  uint32_t bk_color2_ = 0;
  uint32_t bk_color3_ = 0;
  std::string bk_image_;
  std::string fore_image_;
  uint32_t border_color_ = 0;
  uint32_t focus_border_color_ = 0;
  bool color_hsl_ = false;
  int border_size_ = 0;
  int border_style_ = PS_SOLID;
  int tooltip_width_ = 300;
  SIZE border_round_{};
  RECT border_sides_{};
  RECT paint_{};  // the part being painted now
};

}  // namespace SkinUI
