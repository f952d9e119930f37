/*
 * Hosts a tree of controls in one window: it turns window messages into InputEventUI events for
 * the controls under the pointer or holding the focus, paints the tree through an offscreen 32-bit
 * bitmap, and keeps the timers, tooltip, fonts, images, default attribute lists and option groups
 * the controls share. Init must run before messages arrive, since it binds the window, the paint
 * DC and the process-wide host list that the static TranslateMessage uses to route pre-dispatch
 * keys. AttachDialog installs a root, and the next paint pass lays it out, sends "windowinit" and
 * picks the first focus. Controls leaving the tree call ReapObjects, which clears every pointer
 * this host keeps to them. Font, image and attribute-list lookups fall back along the
 * parent_resource_ chain.
 */
#include "skin/skin_host.h"

#include <windowsx.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "skin/container.h"
#include "skin/control.h"
#include "skin/markup_text.h"
#include "skin/render.h"

namespace SkinUI {
namespace {

// Reflected notifications of child windows, as OLE controls expect them.
constexpr UINT kReflectBase = WM_USER + 0x1C00;

// Set by SetInstance; GetInstance falls back to the process module while this is null.
HINSTANCE g_instance = nullptr;
HINSTANCE g_resource_instance = nullptr;
bool g_hsl_used = false;
// The colour shift shared by every host; SetHSL keeps hue within 0..360 and the other two within
// 0..200.
short g_hue = 180;
short g_saturation = 100;
short g_lightness = 100;

// A function-local static, so it is built on first use whatever the order of static
// initialisation; SetDefaultFontFace stores it clipped to LF_FACESIZE - 1 bytes.
std::string& DefaultFontFace() {
  static std::string face;
  return face;
}

// Every host whose Init has run, in order of Init; the destructor takes the host out again.
std::vector<CSkinHostUI*>& Hosts() {
  static std::vector<CSkinHostUI*> hosts;
  return hosts;
}

// Created once and kept for the life of the process; it outlines each painted area while
// show_update_rect_ is set.
HPEN UpdateRectPen() {
  static UniqueGdiObject pen(::CreatePen(PS_SOLID, 1, RGB(220, 0, 0)));
  return static_cast<HPEN>(pen.get());
}

// At most `limit` bytes, never ending inside a double-byte character.
std::string ClipText(const char* text, size_t limit) {
  // Steps a whole character at a time and stops before one whose end would pass `limit`: with a
  // limit of 31 and 30 single-byte characters followed by a double-byte one, that character would
  // end at byte 32, so 30 bytes are kept.
  const char* p = text;
  while (*p != '\0') {
    const char* next = NextChar(p);
    if (static_cast<size_t>(next - text) > limit) break;
    p = next;
  }
  return std::string(text, p);
}

// Takes every control it is offered; the callers pass the point as data together with kFindHitTest
// and kFindVisible.
CControlUI* FindFromPoint(CControlUI* control, void*) { return control; }

// Matches the first control, in search order, that still waits for layout.
CControlUI* FindFromUpdate(CControlUI* control, void*) {
  return control->IsUpdateNeeded() ? control : nullptr;
}

CControlUI* FindFromName(CControlUI* control, void* data) {
  return control->GetName() == static_cast<const char*>(data) ? control : nullptr;
}

// Lets CollectName fill the host's map through FindControl's untyped data pointer.
struct NameCollector {
  std::map<std::string, CControlUI*>* names;
};
// Returns null every time so the search visits the whole tree; of two controls with one name, the
// one visited later is kept.
CControlUI* CollectName(CControlUI* control, void* data) {
  auto* collector = static_cast<NameCollector*>(data);
  if (!control->GetName().empty()) (*collector->names)[control->GetName()] = control;
  return nullptr;
}

// `key` is upper case; `pick_next` turns true once a visible control with that shortcut has been
// met.
struct ShortcutSearch {
  char key;
  bool pick_next;
};
// Hidden controls neither match nor get picked. With a label whose shortcut is 'N' followed by an
// edit, Alt+N sets pick_next at the label, the label returns null, and the edit is the control
// returned.
CControlUI* FindFromShortcut(CControlUI* control, void* data) {
  if (!control->IsVisible()) return nullptr;
  auto* search = static_cast<ShortcutSearch*>(data);
  if (control->GetShortcut() != 0 &&
      search->key == static_cast<char>(std::toupper(static_cast<unsigned char>(control->GetShortcut())))) {
    search->pick_next = true;
  }
  // A label only marks the way to the control that follows it.
  if (std::strstr(control->GetClass(), "LabelUI") != nullptr) return nullptr;
  return search->pick_next ? control : nullptr;
}

// Every control of the tree in tree order: a container before its
// children, earlier siblings first.
void TreeOrder(CControlUI* control, std::vector<CControlUI*>& out) {
  // Pushing the control before its children gives the order the tab key follows.
  out.push_back(control);
  // Containers are told apart by the "IContainer" interface; any other control ends the walk here.
  auto* container = static_cast<IContainerUI*>(control->GetInterface("IContainer"));
  if (container == nullptr) return;
  for (int i = 0; i < container->GetCount(); ++i) TreeOrder(container->GetItemAt(i), out);
}

// Only a visible, enabled control with the tab-stop flag receives focus from the tab key.
bool IsTabStop(CControlUI* control) {
  return control->IsVisible() && control->IsEnabled() && (control->GetControlFlags() & kControlFlagTabStop) != 0;
}

}  // namespace


// Common controls are set up once for the process; ICC_WIN95_CLASSES includes the tooltip class
// that ShowToolTip creates.
CSkinHostUI::CSkinHostUI() {
  static bool first = true;
  if (first) {
    first = false;
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&controls);
  }
  // The default font starts as the stock GUI font; a default face set through SetDefaultFontFace
  // replaces its name, and it already fits lfFaceName with its terminator because it was clipped
  // to LF_FACESIZE - 1 bytes.
  LOGFONTA description{};
  ::GetObjectA(::GetStockObject(DEFAULT_GUI_FONT), sizeof(description), &description);
  description.lfCharSet = DEFAULT_CHARSET;
  const std::string& face = DefaultFontFace();
  if (!face.empty()) {
    std::memset(description.lfFaceName, 0, sizeof(description.lfFaceName));
    std::memcpy(description.lfFaceName, face.c_str(), face.size());
  }
  // Text metrics are left for Init, as there is no paint DC yet.
  default_font_.font.reset(::CreateFontIndirectA(&description));
  default_font_.face = description.lfFaceName;
  // The stock font's height may be negative, which GDI reads as a character height, so the size
  // kept is its magnitude.
  default_font_.size = std::abs(static_cast<int>(description.lfHeight));
  default_font_.bold = description.lfWeight >= FW_BOLD;
  default_font_.underline = description.lfUnderline != 0;
  default_font_.italic = description.lfItalic != 0;
}

// Queued controls go first, while the maps they are reaped from still exist.
CSkinHostUI::~CSkinHostUI() {
  DestroyDelayedCleanup();
  // The name map is emptied before the tree goes, so the reaps that deleting the tree triggers
  // find no entries to erase.
  names_.clear();
  // The controls report their own end to this host (ReapObjects).
  CControlUI* root = root_;
  root_ = nullptr;
  delete root;
  // Timers, fonts, images and GDI objects are released only after the tree, so controls destroyed
  // before them still find their records.
  RemoveAllTimers();
  RemoveAllFonts();
  RemoveAllImages();
  spare_images_.clear();
  RemoveAllDefaultAttributeList();
  RemoveAllOptionGroups();
  tooltip_.reset();
  background_dc_.reset();
  background_bitmap_.reset();
  offscreen_dc_.reset();
  offscreen_bitmap_.reset();
  paint_dc_.reset();
  auto& hosts = Hosts();
  // Taken out of the host list last, so TranslateMessage no longer reaches a destroyed host.
  hosts.erase(std::remove(hosts.begin(), hosts.end(), this), hosts.end());
}

void CSkinHostUI::Init(HWND window) {
  // A null window or the window already bound changes nothing.
  if (window_ == window || window == nullptr) return;
  window_ = window;
  // This window DC serves to create compatible DCs for painting and to read text metrics.
  paint_dc_ = korvac::WindowDc(window);
  Hosts().push_back(this);
  // Fonts registered before the window existed get their metrics now.
  EnsureMetrics(&default_font_);
  for (auto& font : fonts_) EnsureMetrics(font.get());
}

// ---------------------------------------------------------------------------
// The tree

bool CSkinHostUI::AttachDialog(CControlUI* root) {
  // The focus is dropped first, which sends killfocus while the old tree still belongs to this
  // host.
  SetFocus(nullptr);
  hover_ = nullptr;
  click_ = nullptr;
  key_ = nullptr;
  if (root_ != nullptr) {
    // Post-paint entries belong to the old tree, which is queued for deletion rather than deleted
    // at once; it goes when kCleanupMessage arrives or when the host is destroyed.
    post_paint_.clear();
    AddDelayedCleanup(root_);
  }
  root_ = root;
  // A null root leaves the host empty and returns false.
  if (root == nullptr) return false;
  // These three flags make the next paint pass lay out the whole tree, send "windowinit" once and
  // move the focus to the first tab stop.
  update_needed_ = true;
  first_layout_ = true;
  focus_needed_ = true;
  return InitControls(root);
}

bool CSkinHostUI::InitControls(CControlUI* control, CControlUI* parent) {
  if (control == nullptr) return false;
  // Without an explicit parent the control keeps the parent it already has.
  control->SetManager(this, parent != nullptr ? parent : control->GetParent(), true);
  NameCollector collector{&names_};
  // Names found in the subtree are merged into the map; an existing entry with the same name is
  // overwritten.
  control->FindControl(CollectName, &collector, 0);
  return true;
}

void CSkinHostUI::ReapObjects(CControlUI* control) {
  // Each pointer to the leaving control is cleared so that no later message sends it an event.
  if (control == root_) root_ = nullptr;
  if (control == focus_) focus_ = nullptr;
  if (control == hover_) hover_ = nullptr;
  if (control == click_) click_ = nullptr;
  if (control == key_) key_ = nullptr;
  // Removes the control's timer records, stopping those that still run.
  KillTimer(control);
  ReapFromMaps(control);
}

void CSkinHostUI::ReapFromMaps(CControlUI* control) {
  auto name = names_.find(control->GetName());
  // The name entry is erased only when it points at this control; another control with the same
  // name keeps its entry.
  if (name != names_.end() && name->second == control) names_.erase(name);
  post_paint_.erase(std::remove(post_paint_.begin(), post_paint_.end(), control), post_paint_.end());
  delayed_cleanup_.erase(std::remove(delayed_cleanup_.begin(), delayed_cleanup_.end(), control),
                         delayed_cleanup_.end());
  for (auto group = option_groups_.begin(); group != option_groups_.end();) {
    auto& members = group->second;
    members.erase(std::remove(members.begin(), members.end(), control), members.end());
    // A group left without members is removed, so GetOptionGroup then returns null for it.
    group = members.empty() ? option_groups_.erase(group) : std::next(group);
  }
}

bool CSkinHostUI::AddDelayedCleanup(CControlUI* control) {
  if (control == nullptr) return false;
  // Detached from the host before it is queued; the posted message has it deleted on a later turn
  // of the message loop, or with the host when there is no window.
  control->SetManager(this, nullptr, false);
  delayed_cleanup_.push_back(control);
  if (window_ != nullptr) ::PostMessageA(window_, kCleanupMessage, 0, 0);
  return true;
}

void CSkinHostUI::DestroyDelayedCleanup() {
  while (!delayed_cleanup_.empty()) {
    // Popped before it is deleted, so a reap triggered during the delete no longer finds it in the
    // list.
    CControlUI* control = delayed_cleanup_.back();
    delayed_cleanup_.pop_back();
    delete control;
  }
}

template <typename T>
static bool AddOnce(std::vector<T*>& list, T* item) {
  // Null and an item already listed are both refused with false.
  if (item == nullptr || std::find(list.begin(), list.end(), item) != list.end()) return false;
  list.push_back(item);
  return true;
}
template <typename T>
static bool RemoveOne(std::vector<T*>& list, T* item) {
  auto it = std::find(list.begin(), list.end(), item);
  if (it == list.end()) return false;
  list.erase(it);
  return true;
}

// Notifiers, filters and translators are called in the order they were added.
bool CSkinHostUI::AddNotifier(INotifyUI* notifier) { return AddOnce(notifiers_, notifier); }
bool CSkinHostUI::RemoveNotifier(INotifyUI* notifier) { return RemoveOne(notifiers_, notifier); }
bool CSkinHostUI::AddMessageFilter(IMessageFilterUI* filter) { return AddOnce(message_filters_, filter); }
bool CSkinHostUI::RemoveMessageFilter(IMessageFilterUI* filter) { return RemoveOne(message_filters_, filter); }
bool CSkinHostUI::AddTranslateAccelerator(ITranslateAccelerator* translator) {
  return AddOnce(translators_, translator);
}
bool CSkinHostUI::RemoveTranslateAccelerator(ITranslateAccelerator* translator) {
  return RemoveOne(translators_, translator);
}
bool CSkinHostUI::AddPostPaint(CControlUI* control) { return AddOnce(post_paint_, control); }
bool CSkinHostUI::RemovePostPaint(CControlUI* control) { return RemoveOne(post_paint_, control); }

CControlUI* CSkinHostUI::FindControl(const char* name) const {
  // Only names gathered by InitControls are found here, in logarithmic time.
  auto it = names_.find(name);
  return it != names_.end() ? it->second : nullptr;
}

CControlUI* CSkinHostUI::FindControl(POINT point) const {
  if (root_ == nullptr) return nullptr;
  // The hit-test flags pick the control at the point; null without a root or where no visible
  // control is hit.
  return root_->FindControl(FindFromPoint, &point, kFindVisible | kFindHitTest | kFindTopFirst);
}

CControlUI* CSkinHostUI::FindSubControlByPoint(CControlUI* parent, POINT point) const {
  // A null parent searches from the root.
  if (parent == nullptr) parent = root_;
  if (parent == nullptr) return nullptr;
  return parent->FindControl(FindFromPoint, &point, kFindVisible | kFindHitTest | kFindTopFirst);
}

CControlUI* CSkinHostUI::FindSubControlByName(CControlUI* parent, const char* name) const {
  if (parent == nullptr) parent = root_;
  if (parent == nullptr) return nullptr;
  return parent->FindControl(FindFromName, const_cast<char*>(name), 0);
}

SIZE CSkinHostUI::GetClientSize() const {
  RECT client{};
  // Without a window the size is 0 by 0.
  if (window_ != nullptr) ::GetClientRect(window_, &client);
  return SIZE{client.right - client.left, client.bottom - client.top};
}

// ---------------------------------------------------------------------------
// Painting

void CSkinHostUI::DropOffscreen() {
  // The next paint pass then builds the offscreen and background bitmaps again at the client size
  // of that moment.
  offscreen_dc_.reset();
  offscreen_bitmap_.reset();
  offscreen_bits_ = nullptr;
  background_dc_.reset();
  background_bitmap_.reset();
}

void CSkinHostUI::Invalidate(const RECT& rect) {
  // FALSE: nothing is erased, as the paint pass covers the whole area from the offscreen bitmap.
  if (window_ != nullptr) ::InvalidateRect(window_, &rect, FALSE);
}

// No GetUpdateRect first: BeginPaint hands over the same area, and asking
// for it twice costs the window system a device context and a round trip
// to its server on every paint.
void CSkinHostUI::PaintPass() {
  // Without a tree the scope still begins and ends a paint, validating the area so that WM_PAINT
  // does not come back at once.
  if (root_ == nullptr) {
    const korvac::ScopedPaint validate(window_);
    return;
  }

  if (update_needed_) {
    // Cleared before the layout, so a control that asks for layout again while being laid out
    // makes the check at the end of the pass invalidate the window once more.
    update_needed_ = false;
    RECT client{};
    ::GetClientRect(window_, &client);
    if (!::IsRectEmpty(&client)) {
      // A root that wants layout lays out the whole tree in the client area, and the offscreen
      // bitmaps are dropped so that they are rebuilt at the new size.
      if (root_->IsUpdateNeeded()) {
        root_->SetPos(client);
        DropOffscreen();
      } else {
        // Each control that asked for layout is laid out again where it
        // is. SetPos clears the request; the bound keeps a control that
        // does not from holding the window forever.
        for (int pass = 0; pass < 100000; ++pass) {
          CControlUI* control = root_->FindControl(FindFromUpdate, nullptr, kFindVisible | kFindMeFirst);
          if (control == nullptr) break;
          control->SetPos(control->GetPos());
        }
      }
      // "windowinit" goes out once, after the first layout; its handlers may detach the tree,
      // hence the check that follows.
      if (first_layout_) {
        first_layout_ = false;
        SendNotify(root_, "windowinit");
        if (root_ == nullptr) return;
      }
    }
  }
  // The focus asked for while layout was pending moves now; SetNextTabControl defers again only if
  // the layout was requested anew.
  if (focus_needed_) SetNextTabControl(true);

  RECT client{};
  ::GetClientRect(window_, &client);
  const int width = client.right - client.left;
  const int height = client.bottom - client.top;
  // The offscreen and background bitmaps are 32-bit DIB sections: the
  // blending helpers work on them directly.
  if (!offscreen_dc_) {
    offscreen_dc_.reset(::CreateCompatibleDC(paint_dc_.get()));
    offscreen_size_ = SIZE{std::max(width, 1), std::max(height, 1)};
    offscreen_bitmap_ = CreatePremultipliedBitmap(offscreen_size_.cx, offscreen_size_.cy, &offscreen_bits_);
  }

  // Invalidating before the scope's EndPaint is kept: EndPaint validates
  // nothing, BeginPaint did.
  const korvac::ScopedPaint paint(window_);
  // The area is what BeginPaint reports as invalid; every blit below covers just this rectangle.
  const HDC window_dc = paint.dc();
  const RECT& area = paint.area();
  const int area_w = area.right - area.left;
  const int area_h = area.bottom - area.top;
  // Should either object be missing, nothing is drawn, though BeginPaint has already validated the
  // area.
  if (offscreen_dc_ && offscreen_bitmap_) {
    HDC off = offscreen_dc_.get();
    {
      ScopedSelect select(off, offscreen_bitmap_.get());
      {
        // No SaveDC and RestoreDC around the painting: every control puts
        // back what it selects and clips, and restoring a whole state costs
        // a font selection (see ScopedClip).
        if (background_transparent_) {
          // The snapshot is taken once, of what the window shows in the first painted area, and
          // reused by every later pass until DropOffscreen.
          if (!background_dc_) {
            background_dc_.reset(::CreateCompatibleDC(paint_dc_.get()));
            uint32_t* bits = nullptr;
            background_bitmap_ = CreatePremultipliedBitmap(std::max(width, 1), std::max(height, 1), &bits);
            ScopedSelect snapshot(background_dc_.get(), background_bitmap_.get());
            ::BitBlt(background_dc_.get(), area.left, area.top, area_w, area_h, window_dc, area.left, area.top, SRCCOPY);
          }
          // Under a root that paints the area opaque the snapshot would
          // only be painted over.
          if (!root_->PaintsOpaque(area)) {
            ScopedSelect background(background_dc_.get(), background_bitmap_.get());
            ::BitBlt(off, area.left, area.top, area_w, area_h, background_dc_.get(), area.left, area.top, SRCCOPY);
          }
        }
        // The offscreen pixels are ours and top-down: pictures are drawn
        // straight into them.
        const Render::PixelTarget lent(off, static_cast<HBITMAP>(offscreen_bitmap_.get()),
                                       Render::PixelView{offscreen_bits_, offscreen_size_.cx, offscreen_size_.cx,
                                                         offscreen_size_.cy});
        // Controls paint only within `area`, and post-paint controls draw over the tree
        // afterwards.
        root_->DoPaint(off, area);
        // Copied, so that a post-paint control that adds or removes entries does not disturb the
        // loop.
        std::vector<CControlUI*> post = post_paint_;
        for (CControlUI* control : post) control->DoPostPaint(off, area);
      }
      ::BitBlt(window_dc, area.left, area.top, area_w, area_h, off, area.left, area.top, SRCCOPY);
    }
  }
  // The outline is drawn straight on the window, not into the offscreen bitmap, so the next paint
  // of that area covers it.
  if (show_update_rect_) {
    ScopedSelect pen(window_dc, UpdateRectPen());
    ScopedSelect brush(window_dc, ::GetStockObject(HOLLOW_BRUSH));
    ::Rectangle(window_dc, area.left, area.top, area.right, area.bottom);
  }
  // Layout requested during painting needs one more pass over the whole window.
  if (update_needed_) ::InvalidateRect(window_, nullptr, FALSE);
  // Images set aside by RemoveAllImages are freed only here, once the pass that may still have
  // drawn them has ended.
  spare_images_.clear();
}

// ---------------------------------------------------------------------------
// Messages

InputEventUI CSkinHostUI::MakeEvent(int type, CControlUI* control) const {
  // Every event carries the tick count and the pointer position last seen by the host.
  InputEventUI event;
  event.type = type;
  event.sender = control;
  event.timestamp = ::GetTickCount();
  event.mouse = last_mouse_;
  return event;
}

void CSkinHostUI::SendEvent(CControlUI* control, InputEventUI& event) {
  // A null control gets nothing.
  if (control != nullptr) control->Event(event);
}

bool CSkinHostUI::MessageHandler(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) {
  // Nothing is handled until Init has bound a window.
  if (window_ == nullptr) return false;
  // Filters run over a copy, so one may add or remove filters; the first filter to set `handled`
  // supplies the result and ends the handling.
  for (IMessageFilterUI* filter : std::vector<IMessageFilterUI*>(message_filters_)) {
    bool handled = false;
    LRESULT answer = filter->MessageHandler(message, wparam, lparam, handled);
    if (handled) {
      result = answer;
      return true;
    }
  }

  switch (message) {
    // Returns false so the message still reaches the default handling after the queue is emptied.
    case kCleanupMessage:
      DestroyDelayedCleanup();
      return false;
    case WM_CLOSE: {
      // A window that closes ends the hover and the press, so the controls do not keep hover or
      // pressed state.
      if (hover_ != nullptr) {
        InputEventUI event = MakeEvent(kEventMouseLeave, hover_);
        SendEvent(hover_, event);
      }
      if (click_ != nullptr) {
        InputEventUI event = MakeEvent(kEventButtonUp, click_);
        SendEvent(click_, event);
      }
      SetFocus(nullptr);
      HWND owner = ::GetWindow(window_, GW_OWNER);
      // The owner regains the keyboard focus before this window goes; false lets the close
      // proceed.
      if (owner != nullptr) ::SetFocus(owner);
      return false;
    }
    case WM_ERASEBKGND:
      // Answered without erasing, since the paint pass covers each pixel of its area and erasing
      // first would flicker.
      result = 1;
      return true;
    case WM_PAINT:
      PaintPass();
      result = 0;
      return true;
    // Paints straight into the DC supplied with the message, bypassing the offscreen bitmap, and
    // saves the DC's state around the painting.
    case WM_PRINTCLIENT: {
      if (root_ == nullptr) return false;
      RECT client;
      ::GetClientRect(window_, &client);
      HDC dc = reinterpret_cast<HDC>(wparam);
      {
        ScopedDcState state(dc);
        root_->DoPaint(dc, client);
      }
      if ((lparam & PRF_CHILDREN) != 0) {
        // Each child prints with the DC origin moved to its place in the client area, then the
        // origin returns to 0, 0.
        for (HWND child = ::GetWindow(window_, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
          RECT place;
          ::GetWindowRect(child, &place);
          ::MapWindowPoints(HWND_DESKTOP, window_, reinterpret_cast<POINT*>(&place), 2);
          ::SetWindowOrgEx(dc, -place.left, -place.top, nullptr);
          ::SendMessageA(child, WM_PRINT, wparam, lparam | PRF_NONCLIENT);
          ::SetWindowOrgEx(dc, 0, 0, nullptr);
        }
      }
      return false;
    }
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
      // Only positive limits are applied; zero leaves the system's track size as it is.
      if (min_info_.cx > 0) info->ptMinTrackSize.x = min_info_.cx;
      if (min_info_.cy > 0) info->ptMinTrackSize.y = min_info_.cy;
      if (max_info_.cx > 0) info->ptMaxTrackSize.x = max_info_.cx;
      if (max_info_.cy > 0) info->ptMaxTrackSize.y = max_info_.cy;
      return false;
    }
    case WM_SIZE: {
      if (focus_ != nullptr) {
        InputEventUI event = MakeEvent(kEventWindowSize, focus_);
        event.wparam = wparam;
        event.lparam = lparam;
        SendEvent(focus_, event);
      }
      // The root then lays out anew at the next paint pass, which also rebuilds the offscreen
      // bitmaps.
      if (root_ != nullptr) root_->NeedUpdate();
      result = 0;
      return true;
    }
    case WM_TIMER: {
      for (const TimerInfo& timer : timers_) {
        // The system id in wparam is mapped back to its control, which receives the id it asked
        // for in event.wparam; a killed record is passed over.
        if (timer.window == window_ && timer.system_id == wparam && !timer.killed) {
          CControlUI* control = timer.control;
          InputEventUI event = MakeEvent(kEventTimer, control);
          event.wparam = timer.local_id;
          event.lparam = 0;
          SendEvent(control, event);
          break;
        }
      }
      return false;
    }
    case WM_SETCURSOR: {
      if (LOWORD(lparam) != HTCLIENT) return false;
      // While the mouse is captured the cursor stays as it is.
      if (mouse_captured_) {
        result = TRUE;
        return true;
      }
      POINT point;
      ::GetCursorPos(&point);
      ::ScreenToClient(window_, &point);
      CControlUI* control = FindControl(point);
      // Only controls flagged to set their own cursor are asked; others leave the cursor to the
      // default handling.
      if (control == nullptr || (control->GetControlFlags() & kControlFlagSetCursor) == 0) return false;
      InputEventUI event = MakeEvent(kEventSetCursor, control);
      event.mouse = point;
      event.wparam = wparam;
      event.lparam = lparam;
      SendEvent(control, event);
      result = TRUE;
      return true;
    }
    case WM_KEYDOWN: {
      if (focus_ == nullptr) return false;
      InputEventUI event = MakeEvent(kEventKeyDown, focus_);
      event.key = static_cast<char>(wparam);
      event.wparam = wparam;
      event.lparam = lparam;
      // The control that saw the key go down receives its key-up, even when the focus has moved
      // meanwhile.
      key_ = focus_;
      SendEvent(focus_, event);
      return false;
    }
    case WM_KEYUP: {
      if (key_ == nullptr) return false;
      InputEventUI event = MakeEvent(kEventKeyUp, key_);
      event.key = static_cast<char>(wparam);
      event.wparam = wparam;
      event.lparam = lparam;
      CControlUI* control = key_;
      key_ = nullptr;
      SendEvent(control, event);
      return false;
    }
    case WM_CHAR: {
      if (focus_ == nullptr) return false;
      InputEventUI event = MakeEvent(kEventChar, focus_);
      event.key = static_cast<char>(wparam);
      event.wparam = wparam;
      event.lparam = lparam;
      SendEvent(focus_, event);
      return false;
    }
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lparam);
      if (header == nullptr || header->hwndFrom == nullptr) return false;
      // The notification is reflected to the child that sent it, under kReflectBase plus the
      // message number.
      result = ::SendMessageA(header->hwndFrom, kReflectBase + message, wparam, lparam);
      return true;
    }
    case WM_COMMAND:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC: {
      // lparam holds the child's window; a zero lparam means a menu or accelerator command, left
      // to the default handling.
      if (lparam == 0) return false;
      result = ::SendMessageA(reinterpret_cast<HWND>(lparam), kReflectBase + message, wparam, lparam);
      return true;
    }
    default:
      break;
  }
  // Of the mouse messages only the hover counts as handled.
  if (HandleMouse(message, wparam, lparam) && message == WM_MOUSEHOVER) {
    // Only the hover counts as handled; the other mouse messages are still passed on with false.
    result = 0;
    return true;
  }
  return false;
}

// The mouse messages; true when `message` was one of them.
bool CSkinHostUI::HandleMouse(UINT message, WPARAM wparam, LPARAM lparam) {
  // Events go to the control under the pointer, or to the pressed one while a button is held.
  switch (message) {
    case WM_MOUSEMOVE: {
      // The tracking request lasts for one hover or one leave, so it is renewed on the first move
      // after either; the hover delay is 400 ms, or the tooltip's initial delay once a tooltip
      // exists.
      if (!mouse_tracking_) {
        TRACKMOUSEEVENT track{sizeof(track), TME_HOVER | TME_LEAVE, window_, 400};
        if (tooltip_) {
          track.dwHoverTime = static_cast<DWORD>(::SendMessageA(tooltip_.get(), TTM_GETDELAYTIME, TTDT_INITIAL, 0));
        }
        ::TrackMouseEvent(&track);
        mouse_tracking_ = true;
      }
      POINT point{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
      last_mouse_ = point;
      // A tooltip is read while the pointer rests; once it moves on, the
      // tooltip goes, so that it hides nothing the user heads for.
      if (tooltip_shown_ && (point.x != tooltip_mouse_.x || point.y != tooltip_mouse_.y)) HideToolTip();
      CControlUI* under = FindControl(point);
      // A control found under the pointer that belongs to another host receives nothing from this
      // one.
      if (under != nullptr && under->GetManager() != this) return true;
      InputEventUI event = MakeEvent(kEventMouseMove, nullptr);
      event.wparam = wparam;
      event.lparam = lparam;
      event.key_state = static_cast<WORD>(wparam);
      // The old hover control gets its leave before the new one gets its enter; the same event is
      // reused with type and sender changed.
      if (under != hover_ && hover_ != nullptr) {
        CControlUI* left = hover_;
        hover_ = nullptr;
        event.type = kEventMouseLeave;
        event.sender = left;
        SendEvent(left, event);
        HideToolTip();
        under = FindControl(point);  // the leave may have changed the tree
      }
      if (under != hover_ && under != nullptr) {
        hover_ = under;
        event.type = kEventMouseEnter;
        event.sender = under;
        SendEvent(under, event);
      }
      // While a button is held the pressed control receives the moves, even outside its own
      // bounds.
      CControlUI* target = click_ != nullptr ? click_ : hover_;
      if (target != nullptr) {
        event.type = kEventMouseMove;
        event.sender = target;
        SendEvent(target, event);
      }
      return true;
    }
    case WM_MOUSEHOVER: {
      // Tracking ends with the hover, so the next move requests it again.
      mouse_tracking_ = false;
      POINT point{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
      CControlUI* control = FindControl(point);
      if (control == nullptr) return true;
      // The hover event goes to hover_, while the tooltip belongs to the control found at the
      // hover point.
      if (hover_ != nullptr) {
        InputEventUI event = MakeEvent(kEventMouseHover, hover_);
        event.mouse = point;
        event.wparam = wparam;
        event.lparam = lparam;
        SendEvent(hover_, event);
      }
      if (control->GetToolTip().empty()) return true;
      ShowToolTip(control);
      return true;
    }
    case WM_MOUSELEAVE: {
      HideToolTip();
      // A move at -1, -1 hits no control, so the hover control receives its leave; tracking is
      // still marked on during that move, so it is not requested again.
      if (mouse_tracking_) ::SendMessageA(window_, WM_MOUSEMOVE, 0, MAKELPARAM(-1, -1));
      mouse_tracking_ = false;
      return true;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN: {
      HideToolTip();
      ::SetFocus(window_);
      POINT point{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
      last_mouse_ = point;
      CControlUI* control = FindControl(point);
      if (control == nullptr || control->GetManager() != this) return true;
      // A double click does not move the focus; the capture keeps the button-up coming when the
      // pointer leaves the window.
      click_ = control;
      if (message != WM_LBUTTONDBLCLK) control->SetFocus();
      SetCapture();
      InputEventUI event = MakeEvent(message == WM_LBUTTONDOWN   ? kEventButtonDown
                                     : message == WM_RBUTTONDOWN ? kEventRButtonDown
                                                                 : kEventDblClick,
                                     control);
      event.wparam = wparam;
      event.lparam = lparam;
      event.key_state = static_cast<WORD>(wparam);
      // Moving the focus sends events that may reap the clicked control, which clears click_, so
      // it is checked again here.
      if (click_ != nullptr) SendEvent(click_, event);
      return true;
    }
    case WM_LBUTTONUP: {
      POINT point{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
      last_mouse_ = point;
      // Only the left button-up ends a press; a right press is ended by WM_CONTEXTMENU.
      if (click_ == nullptr) return true;
      ReleaseCapture();
      CControlUI* control = click_;
      InputEventUI event = MakeEvent(kEventButtonUp, control);
      event.wparam = wparam;
      event.lparam = lparam;
      event.key_state = static_cast<WORD>(wparam);
      SendEvent(control, event);
      click_ = nullptr;
      return true;
    }
    case WM_CONTEXTMENU: {
      // Context-menu coordinates arrive in screen space and are turned into client coordinates.
      POINT point{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
      ::ScreenToClient(window_, &point);
      last_mouse_ = point;
      if (click_ == nullptr) return true;
      ReleaseCapture();
      CControlUI* control = click_;
      InputEventUI event = MakeEvent(kEventContextMenu, control);
      event.wparam = 0;
      event.lparam = reinterpret_cast<LPARAM>(control);
      SendEvent(control, event);
      click_ = nullptr;
      return true;
    }
    case WM_MOUSEWHEEL: {
      POINT point{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
      ::ScreenToClient(window_, &point);
      last_mouse_ = point;
      CControlUI* control = FindControl(point);
      if (control == nullptr || control->GetManager() != this) return true;
      InputEventUI event = MakeEvent(kEventScrollWheel, control);
      // The wheel direction is passed as 1 for a turn towards the user and 0 for one away.
      event.wparam = GET_WHEEL_DELTA_WPARAM(wparam) < 0 ? 1 : 0;
      event.lparam = lparam;
      event.key_state = GET_KEYSTATE_WPARAM(wparam);
      SendEvent(control, event);
      ::SendMessageA(window_, WM_MOUSEMOVE, 0, MAKELPARAM(last_mouse_.x, last_mouse_.y));
      return true;
    }
    default:
      return false;
  }
}

namespace {

// What the pointer acts on: a control that takes the focus or sets its own
// cursor (buttons, options, edits, separators).
struct ClickableSearch {
  // The control the tooltip belongs to does not count as in the way.
  const CControlUI* owner;
  RECT area;
  bool hit;
};
// Sets `hit` when another mouse-enabled control with the tab-stop or set-cursor flag overlaps the
// area; returns null every time so the whole tree is searched.
CControlUI* FindClickableIn(CControlUI* control, void* data) {
  auto* search = static_cast<ClickableSearch*>(data);
  if (control == search->owner || !control->IsMouseEnabled()) return nullptr;
  if ((control->GetControlFlags() & (kControlFlagTabStop | kControlFlagSetCursor)) == 0) return nullptr;
  RECT meet;
  if (::IntersectRect(&meet, &control->GetPos(), &search->area)) search->hit = true;
  return nullptr;
}

// The arrow pointer's height below its hot spot, as the system places a
// tooltip under the pointer.
constexpr int kPointerHeight = 20;
// Space left between a tooltip and the control's edge.
constexpr int kToolTipGap = 2;

}  // namespace

// Returns the first candidate, in client coordinates, whose rectangle overlaps no clickable
// control. With the pointer at x = 100, a control whose bottom is 40 and a 120 by 24 tooltip, the
// first candidate is 100, 42, spanning to 220, 66.
POINT CSkinHostUI::PlaceToolTip(CControlUI* control, SIZE size) const {
  const RECT& rect = control->GetPos();
  const POINT candidates[] = {
      {last_mouse_.x, rect.bottom + kToolTipGap},                     // below the control
      {last_mouse_.x - size.cx, rect.bottom + kToolTipGap},           // the same, left of the pointer
      {last_mouse_.x, rect.top - kToolTipGap - size.cy},              // above the control
      {last_mouse_.x - size.cx, rect.top - kToolTipGap - size.cy},
      {last_mouse_.x, last_mouse_.y + kPointerHeight},                // below the pointer
      {last_mouse_.x - size.cx, last_mouse_.y + kPointerHeight},
  };
  // Without a tree nothing can be in the way.
  if (root_ == nullptr) return candidates[0];
  for (const POINT& at : candidates) {
    ClickableSearch search{control, RECT{at.x, at.y, at.x + size.cx, at.y + size.cy}, false};
    root_->FindControl(FindClickableIn, &search, kFindVisible | kFindEnabled);
    if (!search.hit) return at;
  }
  // Crowded all round: it vanishes as soon as the pointer moves, and lets
  // clicks through.
  return candidates[0];
}

// The tooltip window's size for the current text: the text as the tooltip
// lays it out in its font, within `max_width`, and the tooltip's frame
// around it. The tooltip itself knows its size only once it shows.
SIZE CSkinHostUI::MeasureToolTip(int max_width) const {
  // Without a width limit the text is measured on one line, within a very wide rectangle.
  RECT text{0, 0, max_width > 0 ? max_width : 0x7FFF, 0};
  const korvac::WindowDc dc(tooltip_.get());
  auto* font = reinterpret_cast<HFONT>(::SendMessageA(tooltip_.get(), WM_GETFONT, 0, 0));
  {
    ScopedSelect select(dc.get(), font != nullptr ? font : ::GetStockObject(DEFAULT_GUI_FONT));
    ::DrawTextA(dc.get(), tooltip_text_.c_str(), -1, &text,
                DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS | (max_width > 0 ? DT_WORDBREAK : DT_SINGLELINE));
  }
  ::SendMessageA(tooltip_.get(), TTM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&text));
  return SIZE{text.right - text.left, text.bottom - text.top};
}

void CSkinHostUI::ShowToolTip(CControlUI* control) {
  // The text is kept in a member, as the tool info points into it for as long as the tooltip may
  // show it.
  tooltip_text_ = control->GetToolTip();
  const RECT& rect = control->GetPos();
  const bool made = static_cast<bool>(tooltip_);
  if (!made) {
    // The tooltip window is created once and reused; a failure to create it shows nothing.
    tooltip_.reset(::CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                                     CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window_, nullptr,
                                     GetInstance(), nullptr));
    if (!tooltip_) return;
  }
  tool_ = TTTOOLINFOA{};
  tool_.cbSize = TTTOOLINFOA_V2_SIZE;
  // Transparent: a click where the tooltip lies reaches the control under it.
  tool_.uFlags = TTF_IDISHWND | TTF_TRACK | TTF_ABSOLUTE | TTF_TRANSPARENT;
  tool_.hwnd = window_;
  // One tool per host, identified by its window, so a later show updates the tool with
  // TTM_SETTOOLINFOA instead of adding another.
  tool_.uId = reinterpret_cast<UINT_PTR>(window_);
  tool_.hinst = GetInstance();
  tool_.lpszText = tooltip_text_.data();
  tool_.rect = rect;
  ::SendMessageA(tooltip_.get(), made ? TTM_SETTOOLINFOA : TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool_));
  ::SendMessageA(tooltip_.get(), TTM_SETMAXTIPWIDTH, 0, control->GetToolTipWidth());
  // The estimate places the tooltip before it shows, so it does not first appear in the wrong
  // place.
  const SIZE estimate = MeasureToolTip(control->GetToolTipWidth());
  POINT at = PlaceToolTip(control, estimate);
  ::ClientToScreen(window_, &at);
  ::SendMessageA(tooltip_.get(), TTM_TRACKPOSITION, 0, MAKELPARAM(at.x, at.y));
  ::SendMessageA(tooltip_.get(), TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&tool_));
  // Shown, the tooltip has its true size; placed again by it when the
  // estimate was off, before anything is painted.
  RECT shown{};
  ::GetWindowRect(tooltip_.get(), &shown);
  const SIZE size{shown.right - shown.left, shown.bottom - shown.top};
  // It is moved only when the true size changes the chosen place.
  if (size.cx != estimate.cx || size.cy != estimate.cy) {
    POINT again = PlaceToolTip(control, size);
    ::ClientToScreen(window_, &again);
    if (again.x != at.x || again.y != at.y) {
      ::SendMessageA(tooltip_.get(), TTM_TRACKPOSITION, 0, MAKELPARAM(again.x, again.y));
    }
  }
  tooltip_shown_ = true;
  // The pointer position at showing, compared on each move to hide the tooltip.
  tooltip_mouse_ = last_mouse_;
}

void CSkinHostUI::HideToolTip() {
  // Hiding only deactivates tracking; the window is kept for the next show.
  if (!tooltip_shown_) return;
  tooltip_shown_ = false;
  if (tooltip_) ::SendMessageA(tooltip_.get(), TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&tool_));
}

// Runs before dispatch, through TranslateMessage; true means the message is consumed and never
// dispatched.
bool CSkinHostUI::PreMessageHandler(UINT message, WPARAM wparam, LPARAM, LRESULT&) {
  switch (message) {
    case WM_KEYDOWN: {
      if (wparam != VK_TAB) return false;
      // A rich edit that wants tabs takes the tab key itself.
      if (focus_ != nullptr && focus_->IsVisible() && focus_->IsEnabled() &&
          std::strstr(focus_->GetClass(), "RichEditUI") != nullptr && focus_->GetInterface("WantTab") != nullptr) {
        return false;
      }
      // Shift held down makes GetKeyState negative, so the tab key moves backward.
      SetNextTabControl(::GetKeyState(VK_SHIFT) >= 0);
      return true;
    }
    case WM_SYSKEYDOWN: {
      if (focus_ != nullptr) {
        InputEventUI event = MakeEvent(kEventSysKey, focus_);
        event.key = static_cast<char>(wparam);
        event.key_state = 0;
        event.wparam = wparam;
        SendEvent(focus_, event);
      }
      return false;
    }
    case WM_SYSCHAR: {
      if (root_ == nullptr) return false;
      // Alt plus a key: the key is upper-cased as FindFromShortcut expects, and the control found
      // is focused and activated, consuming the message.
      ShortcutSearch search{static_cast<char>(std::toupper(static_cast<int>(wparam & 0xFF))), false};
      CControlUI* control = root_->FindControl(FindFromShortcut, &search, kFindEnabled | kFindMeFirst | kFindTopFirst);
      if (control == nullptr) return false;
      control->SetFocus();
      control->Activate();
      return true;
    }
    default:
      return false;
  }
}

bool CSkinHostUI::TranslateAccelerator(MSG* msg) {
  for (ITranslateAccelerator* translator : std::vector<ITranslateAccelerator*>(translators_)) {
    // A translator returning 0 has consumed the message, and the translators after it are not
    // asked.
    if (translator->TranslateAccelerator(msg) == 0) return true;
  }
  return false;
}

bool CSkinHostUI::TranslateMessage(const MSG* msg) {
  auto& hosts = Hosts();
  // Accelerators get a copy of the message, so they cannot alter what PreMessageHandler sees.
  auto handle = [msg](CSkinHostUI* host) {
    MSG copy = *msg;
    if (host->TranslateAccelerator(&copy)) return true;
    LRESULT result = 0;
    return host->PreMessageHandler(msg->message, msg->wParam, msg->lParam, result);
  };
  // A message to a child window goes to the nearest ancestor, itself included, that is a host's
  // window; a top-level window's message goes only to the host painting that very window.
  const bool child = (::GetWindowLongPtrA(msg->hwnd, GWL_STYLE) & WS_CHILD) != 0;
  if (child) {
    for (HWND window = msg->hwnd; window != nullptr && ::IsWindow(window); window = ::GetParent(window)) {
      for (CSkinHostUI* host : hosts) {
        if (host->GetPaintWindow() == window) return handle(host);
      }
    }
    return false;
  }
  for (CSkinHostUI* host : hosts) {
    if (host->GetPaintWindow() == msg->hwnd) return handle(host);
  }
  return false;
}

void CSkinHostUI::MessageLoop() {
  MSG msg;
  // GetMessageA returns 0 for WM_QUIT and -1 on failure; either ends the loop.
  while (::GetMessageA(&msg, nullptr, 0, 0) > 0) {
    if (!CSkinHostUI::TranslateMessage(&msg)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageA(&msg);
    }
  }
}

// ---------------------------------------------------------------------------
// Focus

void CSkinHostUI::SetFocus(CControlUI* control) {
  // When the window lacks the keyboard focus it takes it first, unless the control named already
  // holds the host's focus.
  if (window_ != nullptr && ::GetFocus() != window_) {
    if (control == focus_) return;
    ::SetFocus(window_);
  }
  if (control == focus_) return;
  if (focus_ != nullptr) {
    CControlUI* old = focus_;
    InputEventUI event = MakeEvent(kEventKillFocus, old);
    // The losing control learns in wparam which control takes over.
    event.wparam = reinterpret_cast<WPARAM>(control);
    SendEvent(old, event);
    focus_ = nullptr;
    // A control queued for deletion gets no killfocus notification.
    if (std::find(delayed_cleanup_.begin(), delayed_cleanup_.end(), old) == delayed_cleanup_.end()) {
      SendNotify(old, "killfocus");
    }
  }
  // Only a visible, enabled control of this host takes the focus; otherwise the host is left with
  // none.
  if (control == nullptr || control->GetManager() != this || !control->IsVisible() || !control->IsEnabled()) {
    return;
  }
  focus_ = control;
  InputEventUI event = MakeEvent(kEventSetFocus, control);
  SendEvent(control, event);
  // "setfocus" is sent only if the control's own handler did not pass the focus on.
  if (focus_ == control) SendNotify(control, "setfocus");
}

bool CSkinHostUI::SetNextTabControl(bool forward) {
  // While layout is pending the move is deferred to the next paint pass and counted as done.
  if (update_needed_ && root_ != nullptr) {
    // The layout is still pending: the next paint pass moves the focus.
    focus_needed_ = true;
    if (window_ != nullptr) ::InvalidateRect(window_, nullptr, FALSE);
    return true;
  }
  focus_needed_ = false;
  if (root_ == nullptr) return false;
  std::vector<CControlUI*> order;
  TreeOrder(root_, order);
  auto at = std::find(order.begin(), order.end(), focus_);
  CControlUI* next = nullptr;
  // Forward takes the first tab stop after the focus, wrapping round to the first in the tree.
  // With tree order root, a, b, c, where a and c are tab stops and b holds the focus, forward
  // gives c and backward gives a; forward from c wraps to a.
  if (forward) {
    if (at != order.end()) {
      auto found = std::find_if(at + 1, order.end(), IsTabStop);
      if (found != order.end()) next = *found;
    }
    if (next == nullptr) {
      auto found = std::find_if(order.begin(), order.end(), IsTabStop);
      if (found != order.end()) next = *found;
    }
  } else {
    if (at != order.end()) {
      // The reverse iterator built from `at` starts at the element before the focused control.
      auto found = std::find_if(std::make_reverse_iterator(at), order.rend(), IsTabStop);
      if (found != order.rend()) next = *found;
    }
    if (next == nullptr) {
      auto found = std::find_if(order.rbegin(), order.rend(), IsTabStop);
      if (found != order.rend()) next = *found;
    }
  }
  if (next != nullptr) SetFocus(next);
  // True whenever there is a root, even if no tab stop was found.
  return true;
}

void CSkinHostUI::SetFocusNeeded(CControlUI* control) {
  // Unlike SetFocus, the control gets no setfocus event now; focus_ is set silently below.
  if (window_ != nullptr) ::SetFocus(window_);
  if (control == nullptr) return;
  if (focus_ != nullptr) {
    CControlUI* old = focus_;
    InputEventUI event = MakeEvent(kEventKillFocus, old);
    event.wparam = reinterpret_cast<WPARAM>(control);
    SendEvent(old, event);
    focus_ = nullptr;
    SendNotify(old, "killfocus");
  }
  // The tab stop just before the control holds the focus without events,
  // so that the next paint pass moves it onto the control (or the first
  // tab stop after it).
  CControlUI* before = nullptr;
  if (root_ != nullptr) {
    std::vector<CControlUI*> order;
    TreeOrder(root_, order);
    for (CControlUI* candidate : order) {
      if (candidate == control) break;
      // The last tab stop before the control in tree order; with none, focus_ ends up null and the
      // later move forward picks the first tab stop in the tree.
      if (IsTabStop(candidate)) before = candidate;
    }
    // Asks for the layout after which the paint pass moves the focus forward from `before`.
    root_->NeedUpdate();
  }
  focus_ = before;
  focus_needed_ = true;
}

// ---------------------------------------------------------------------------
// Timers and capture

bool CSkinHostUI::SetTimer(CControlUI* control, UINT id, UINT elapse) {
  if (control == nullptr || window_ == nullptr) return false;
  // A control and id already recorded are restarted only when killed, keeping their system id; a
  // running timer is left alone and false returned.
  for (TimerInfo& timer : timers_) {
    if (timer.control == control && timer.window == window_ && timer.local_id == id) {
      if (!timer.killed) return false;
      if (::SetTimer(window_, timer.system_id, elapse, nullptr) == 0) return false;
      timer.killed = false;
      return true;
    }
  }
  // Ids run 17, 18, ... 254, 0, 1, ...; an id still held by a record of
  // this window is passed over, or the system would replace that timer
  // and its control would lose its ticks.
  for (int tries = 0; tries < 255; ++tries) {
    // Each system id is tried at most once, and killed records still hold theirs, so a record
    // being restarted keeps its id free; all 255 taken gives false.
    timer_counter_ = (timer_counter_ + 1) % 255;
    const bool taken = std::any_of(timers_.begin(), timers_.end(), [this](const TimerInfo& timer) {
      return timer.window == window_ && timer.system_id == timer_counter_;
    });
    if (!taken) {
      if (::SetTimer(window_, timer_counter_, elapse, nullptr) == 0) return false;
      timers_.push_back(TimerInfo{control, id, window_, timer_counter_, false});
      return true;
    }
  }
  return false;
}

bool CSkinHostUI::KillTimer(CControlUI* control, UINT id) {
  for (TimerInfo& timer : timers_) {
    if (timer.control == control && timer.window == window_ && timer.local_id == id) {
      if (timer.killed) return false;
      // A killed record stays, marked, so SetTimer can restart it under the same system id; a
      // destroyed window took its timers with it.
      if (::IsWindow(window_)) ::KillTimer(timer.window, timer.system_id);
      timer.killed = true;
      return true;
    }
  }
  return false;
}

void CSkinHostUI::KillTimer(CControlUI* control) {
  for (auto it = timers_.begin(); it != timers_.end();) {
    if (it->control == control) {
      // Unlike the form with an id, this removes the records as well.
      if (!it->killed && ::IsWindow(it->window)) ::KillTimer(it->window, it->system_id);
      it = timers_.erase(it);
    } else {
      ++it;
    }
  }
}

void CSkinHostUI::RemoveAllTimers() {
  for (const TimerInfo& timer : timers_) {
    if (!timer.killed && ::IsWindow(timer.window)) ::KillTimer(timer.window, timer.system_id);
  }
  timers_.clear();
}

void CSkinHostUI::SetCapture() {
  ::SetCapture(window_);
  // The flag keeps WM_SETCURSOR from asking controls while the mouse is captured.
  mouse_captured_ = true;
}

void CSkinHostUI::ReleaseCapture() {
  ::ReleaseCapture();
  mouse_captured_ = false;
}

// ---------------------------------------------------------------------------
// Notifications

void CSkinHostUI::SendNotify(CControlUI* control, const char* type, WPARAM wparam, LPARAM lparam) {
  NotifyMsgUI msg;
  msg.type = type;
  msg.sender = control;
  msg.wparam = wparam;
  msg.lparam = lparam;
  SendNotify(msg);
}

void CSkinHostUI::SendNotify(NotifyMsgUI& msg) {
  msg.mouse = last_mouse_;
  msg.timestamp = ::GetTickCount();
  // The sender's own OnNotify comes first, then every notifier in turn, over a copy of the list so
  // a notifier may add or remove notifiers.
  if (virtual_wnd_used_ && msg.sender != nullptr) msg.virtual_wnd = msg.sender->GetVirtualWnd();
  if (msg.sender != nullptr) msg.sender->OnNotify(&msg);
  for (INotifyUI* notifier : std::vector<INotifyUI*>(notifiers_)) notifier->Notify(msg);
}

// ---------------------------------------------------------------------------
// Window settings

void CSkinHostUI::SetInitSize(int cx, int cy) {
  init_size_ = SIZE{cx, cy};
  // The window is resized only while no tree is attached.
  if (root_ == nullptr && window_ != nullptr) {
    ::SetWindowPos(window_, nullptr, 0, 0, cx, cy, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
  }
}

// Read by WM_GETMINMAXINFO, where only positive values count.
void CSkinHostUI::SetMinInfo(int cx, int cy) { min_info_ = SIZE{cx, cy}; }
void CSkinHostUI::SetMaxInfo(int cx, int cy) { max_info_ = SIZE{cx, cy}; }

void CSkinHostUI::SetTransparent(int opacity) {
  // Values outside 0..255 remove the layered style: -1 turns layering off and stores 0, and 300
  // turns it off as well and stores 255.
  const bool layered = opacity >= 0 && opacity <= 255;
  opacity_ = static_cast<BYTE>(std::clamp(opacity, 0, 255));
  if (window_ == nullptr) return;
  LONG_PTR style = ::GetWindowLongPtrA(window_, GWL_EXSTYLE);
  style = layered ? (style | WS_EX_LAYERED) : (style & ~static_cast<LONG_PTR>(WS_EX_LAYERED));
  ::SetWindowLongPtrA(window_, GWL_EXSTYLE, style);
  if (layered) ::SetLayeredWindowAttributes(window_, 0, opacity_, LWA_ALPHA);
}

uint32_t CSkinHostUI::GetDefaultDisabledColor() const { return disabled_color_; }
uint32_t CSkinHostUI::GetDefaultFontColor() const { return font_color_; }
uint32_t CSkinHostUI::GetDefaultLinkFontColor() const { return link_color_; }
uint32_t CSkinHostUI::GetDefaultLinkHoverFontColor() const { return link_hover_color_; }
uint32_t CSkinHostUI::GetDefaultSelectedBkColor() const { return selected_color_; }

void CSkinHostUI::SetShadowPos(const int (&values)[6]) { std::copy(values, values + 6, shadow_pos_); }
void CSkinHostUI::GetShadowPos(int (&values)[6]) const { std::copy(shadow_pos_, shadow_pos_ + 6, values); }
void CSkinHostUI::SetShadowImage(const char* image) {
  if (shadow_image_ != image) shadow_image_ = image;
}

// ---------------------------------------------------------------------------
// Fonts

const TFontInfo* CSkinHostUI::EnsureMetrics(TFontInfo* info) {
  // Metrics are read once, with the font selected into the paint DC; without a DC, or when reading
  // fails, has_metrics stays false and the next call tries again.
  if (info != nullptr && !info->has_metrics && paint_dc_ && info->font) {
    ScopedSelect select(paint_dc_.get(), info->font.get());
    info->has_metrics = ::GetTextMetricsA(paint_dc_.get(), &info->metrics) != FALSE;
  }
  // The info comes back in either case, possibly without metrics.
  return info;
}

namespace {

UniqueGdiObject MakeFont(const char* face, int size, bool bold, bool underline, bool italic, std::string* cut_face) {
  LOGFONTA description{};
  ::GetObjectA(::GetStockObject(DEFAULT_GUI_FONT), sizeof(description), &description);
  *cut_face = ClipText(face != nullptr && *face != '\0' ? face : DefaultFontFace().c_str(), LF_FACESIZE - 1);
  std::memset(description.lfFaceName, 0, sizeof(description.lfFaceName));
  std::memcpy(description.lfFaceName, cut_face->c_str(), cut_face->size());
  description.lfCharSet = DEFAULT_CHARSET;
  // A negative height makes GDI choose the font by character height in pixels.
  description.lfHeight = -size;
  if (bold) description.lfWeight += FW_BOLD;
  description.lfUnderline = underline ? TRUE : FALSE;
  description.lfItalic = italic ? TRUE : FALSE;
  return UniqueGdiObject(::CreateFontIndirectA(&description));
}

}  // namespace

// Fonts are appended without checking for duplicates, and a font's index is its position in the
// list; nothing is added when creation fails.
HFONT CSkinHostUI::AddFont(const char* face, int size, bool bold, bool underline, bool italic) {
  auto info = std::make_unique<TFontInfo>();
  info->font = MakeFont(face, size, bold, underline, italic, &info->face);
  if (!info->font) return nullptr;
  info->size = size;
  info->bold = bold;
  info->underline = underline;
  info->italic = italic;
  EnsureMetrics(info.get());
  fonts_.push_back(std::move(info));
  // The handle stays owned by the host until RemoveAllFonts or the destructor.
  return fonts_.back()->handle();
}

void CSkinHostUI::SetDefaultFont(const char* face, int size, bool bold, bool underline, bool italic) {
  std::string cut_face;
  UniqueGdiObject font = MakeFont(face, size, bold, underline, italic, &cut_face);
  // When creation fails the old default font stays.
  if (!font) return;
  default_font_.font = std::move(font);
  default_font_.face = cut_face;
  default_font_.size = size;
  default_font_.bold = bold;
  default_font_.underline = underline;
  default_font_.italic = italic;
  // The new font's metrics must be read again.
  default_font_.has_metrics = false;
  EnsureMetrics(&default_font_);
}

const TFontInfo* CSkinHostUI::GetDefaultFontInfo() { return EnsureMetrics(&default_font_); }

HFONT CSkinHostUI::GetFont(int index) { return GetFontInfo(index)->handle(); }

const TFontInfo* CSkinHostUI::GetFontInfo(int index) {
  // An index out of range falls to the parent's font at the same index only when this host has no
  // fonts of its own; with two fonts here, index 5 gives this host's default font.
  if (index >= 0 && static_cast<size_t>(index) < fonts_.size()) return EnsureMetrics(fonts_[index].get());
  if (fonts_.empty() && parent_resource_ != nullptr) return parent_resource_->GetFontInfo(index);
  return GetDefaultFontInfo();
}

HFONT CSkinHostUI::GetFont(const char* face, int size, bool bold, bool underline, bool italic) {
  // The first font matching all five properties is returned, searching this host before its
  // parents; the face is compared as clipped when the font was made.
  for (CSkinHostUI* host = this; host != nullptr; host = host->parent_resource_) {
    for (const auto& info : host->fonts_) {
      if (info->face == face && info->size == size && info->bold == bold && info->underline == underline &&
          info->italic == italic) {
        return info->handle();
      }
    }
  }
  return nullptr;
}

const TFontInfo* CSkinHostUI::GetFontInfo(HFONT font) {
  for (CSkinHostUI* host = this; host != nullptr; host = host->parent_resource_) {
    for (const auto& info : host->fonts_) {
      // The metrics are read through the owning host's paint DC; an unknown handle gives this
      // host's default font.
      if (info->handle() == font) return host->EnsureMetrics(info.get());
    }
  }
  return GetDefaultFontInfo();
}

void CSkinHostUI::RemoveAllFonts() { fonts_.clear(); }

// ---------------------------------------------------------------------------
// Images

const TImageInfo* CSkinHostUI::GetImage(const char* name) const {
  // The nearest host in the chain that holds the name wins.
  for (const CSkinHostUI* host = this; host != nullptr; host = host->parent_resource_) {
    auto it = host->images_.find(name);
    if (it != host->images_.end()) return it->second.get();
  }
  return nullptr;
}

const TImageInfo* CSkinHostUI::GetImageEx(const char* name, const char* type, uint32_t mask, bool gray) {
  const TImageInfo* image = GetImage(name);
  // An image found nowhere in the chain is loaded into this host.
  return image != nullptr ? image : AddImage(name, type, mask, gray);
}

const TImageInfo* CSkinHostUI::AddImage(const char* name, const char* type, uint32_t mask, bool gray) {
  // A null or empty name gives null.
  if (name == nullptr || *name == '\0') return nullptr;
  // Only this host's own images are checked here, not the parents'.
  auto it = images_.find(name);
  if (it != images_.end()) return it->second.get();
  std::unique_ptr<TImageInfo> image = LoadImage(name, type, mask, gray, &spare_images_);
  if (!image) return nullptr;
  return images_.emplace(name, std::move(image)).first->second.get();
}

// The image is destroyed at once, unlike with RemoveAllImages.
bool CSkinHostUI::RemoveImage(const char* name) { return images_.erase(name) > 0; }

void CSkinHostUI::RemoveAllImages() {
  // Images set aside earlier are freed now; the current ones wait until the end of the next paint
  // pass.
  spare_images_.clear();
  for (auto& [name, image] : images_) spare_images_.push_back(std::move(image));
  images_.clear();
}

void CSkinHostUI::ReloadImages() {
  for (auto& [name, image] : images_) {
    std::unique_ptr<TImageInfo> fresh =
        LoadImage(name.c_str(), image->type.empty() ? nullptr : image->type.c_str(), image->mask, image->gray);
    // An image that fails to reload keeps its old record; one that reloads replaces the old
    // record, so pointers taken from GetImage before then no longer hold.
    if (fresh) image = std::move(fresh);
  }
  if (root_ != nullptr) root_->Invalidate();
}

// ---------------------------------------------------------------------------
// Default attribute lists, option groups, resources

void CSkinHostUI::AddDefaultAttributeList(const char* tag, const char* list) {
  default_lists_.emplace(tag, list);
}

// The string found belongs to the host that holds it and lasts until that tag is removed there.
const char* CSkinHostUI::GetDefaultAttributeList(const char* tag) const {
  for (const CSkinHostUI* host = this; host != nullptr; host = host->parent_resource_) {
    auto it = host->default_lists_.find(tag);
    if (it != host->default_lists_.end()) return it->second.c_str();
  }
  return nullptr;
}

bool CSkinHostUI::RemoveDefaultAttributeList(const char* tag) { return default_lists_.erase(tag) > 0; }
void CSkinHostUI::RemoveAllDefaultAttributeList() { default_lists_.clear(); }

bool CSkinHostUI::AddOptionGroup(const char* group, CControlUI* option) {
  // A group is created on first use; an option already in it is refused with false.
  auto& members = option_groups_[group];
  if (std::find(members.begin(), members.end(), option) != members.end()) return false;
  members.push_back(option);
  return true;
}

const std::vector<CControlUI*>* CSkinHostUI::GetOptionGroup(const char* group) const {
  auto it = option_groups_.find(group);
  // The pointer stays valid only while the group is not changed or removed.
  return it != option_groups_.end() ? &it->second : nullptr;
}

void CSkinHostUI::RemoveOptionGroup(const char* group, CControlUI* option) {
  auto it = option_groups_.find(group);
  if (it == option_groups_.end()) return;
  auto& members = it->second;
  members.erase(std::remove(members.begin(), members.end(), option), members.end());
  // A group left empty is removed.
  if (members.empty()) option_groups_.erase(it);
}

void CSkinHostUI::RemoveAllOptionGroups() { option_groups_.clear(); }

bool CSkinHostUI::SetParentResource(CSkinHostUI* parent) {
  // A parent whose chain already contains this host is refused, so the chain walks in the lookups
  // always end; with A's parent set to B, B.SetParentResource(A) meets B on A's chain and returns
  // false.
  for (CSkinHostUI* host = parent; host != nullptr; host = host->parent_resource_) {
    if (host == this) return false;
  }
  parent_resource_ = parent;
  return true;
}

// ---------------------------------------------------------------------------
// Process-wide

void CSkinHostUI::SetInstance(HINSTANCE instance) { g_instance = instance; }
// Falls back to the module of the process's executable.
HINSTANCE CSkinHostUI::GetInstance() { return g_instance != nullptr ? g_instance : ::GetModuleHandleA(nullptr); }
void CSkinHostUI::SetResourceInstance(HINSTANCE instance) { g_resource_instance = instance; }
HINSTANCE CSkinHostUI::GetResourceInstance() {
  return g_resource_instance != nullptr ? g_resource_instance : GetInstance();
}

// A null face clears the default; hosts built afterwards, and fonts made without a face, use the
// clipped name.
void CSkinHostUI::SetDefaultFontFace(const char* face) {
  DefaultFontFace() = ClipText(face != nullptr ? face : "", LF_FACESIZE - 1);
}

const std::string& CSkinHostUI::GetDefaultFontFace() { return DefaultFontFace(); }

// Values are clamped rather than refused: a hue of 400 becomes 360 and a saturation of -5 becomes
// 0.
void CSkinHostUI::SetHSL(bool use, short hue, short saturation, short lightness) {
  g_hsl_used = use;
  g_hue = std::clamp<short>(hue, 0, 360);
  g_saturation = std::clamp<short>(saturation, 0, 200);
  g_lightness = std::clamp<short>(lightness, 0, 200);
}

// All three pointers must be valid, as each is written.
void CSkinHostUI::GetHSL(short* hue, short* saturation, short* lightness) {
  *hue = g_hue;
  *saturation = g_saturation;
  *lightness = g_lightness;
}

bool CSkinHostUI::IsHSLUsed() { return g_hsl_used; }

}  // namespace SkinUI
