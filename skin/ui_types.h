#pragma once

#include <windows.h>

#include <string>

// The records and listener interfaces that pass between the skin host and
// its controls and windows.
namespace SkinUI {

class CControlUI;

// Input event types (InputEventUI::type).
enum EventType : int {
  kEventKeyDown = 3,
  kEventKeyUp = 4,
  kEventChar = 5,
  kEventSysKey = 6,
  kEventMouseMove = 9,
  kEventMouseLeave = 10,
  kEventMouseEnter = 11,
  kEventMouseHover = 12,
  kEventButtonDown = 13,
  kEventButtonUp = 14,
  kEventRButtonDown = 15,
  kEventDblClick = 16,
  kEventContextMenu = 17,
  kEventScrollWheel = 18,
  kEventKillFocus = 20,
  kEventSetFocus = 21,
  kEventWindowSize = 22,
  kEventSetCursor = 23,
  kEventTimer = 24,
};
// Mouse events are the types from mouse move to scroll wheel.
inline bool IsMouseEvent(int type) { return type >= kEventMouseMove && type <= kEventScrollWheel; }

// CControlUI::GetControlFlags.
enum ControlFlags : unsigned {
  kControlFlagTabStop = 1,
  kControlFlagSetCursor = 2,
};

// CControlUI::FindControl flags.
enum FindFlags : unsigned {
  kFindVisible = 0x00000001,
  kFindEnabled = 0x00000002,
  kFindHitTest = 0x00000004,
  kFindTopFirst = 0x00000008,
  kFindMeFirst = 0x80000000,
};

// An input event for a control's Event/DoEvent.
struct InputEventUI {
  int type = 0;
  CControlUI* sender = nullptr;
  DWORD timestamp = 0;
  POINT mouse{};
  char key = 0;
  WORD key_state = 0;  // MK_LBUTTON, MK_RBUTTON, MK_SHIFT, MK_CONTROL, MK_ALT
  WPARAM wparam = 0;
  LPARAM lparam = 0;
};

// A notification for INotifyUI::Notify.
struct NotifyMsgUI {
  std::string type;         // "click", "windowinit", ...
  std::string virtual_wnd;  // the sender's virtual window, while names are in use
  CControlUI* sender = nullptr;
  DWORD timestamp = 0;
  POINT mouse{};
  WPARAM wparam = 0;
  LPARAM lparam = 0;
};

class INotifyUI {
 public:
  virtual void Notify(NotifyMsgUI& msg) = 0;

 protected:
  ~INotifyUI() = default;
};

// A message filter sees the window's messages before the skin host does.
class IMessageFilterUI {
 public:
  virtual LRESULT MessageHandler(UINT message, WPARAM wparam, LPARAM lparam, bool& handled) = 0;

 protected:
  ~IMessageFilterUI() = default;
};

class ITranslateAccelerator {
 public:
  // Zero when it translated (and so consumed) the message.
  virtual LRESULT TranslateAccelerator(MSG* msg) = 0;

 protected:
  ~ITranslateAccelerator() = default;
};

}  // namespace SkinUI
