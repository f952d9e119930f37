// CWindowWnd with real windows under Wine: a superclassed system class,
// a foreign window taken over and given back, and the placement that
// CenterWindow chooses.
#include "skin/window_wnd.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "skin/gdi_handles.h"
#include "skin/skin_host.h"

namespace SkinUI {
namespace {

// Records what reaches the object's procedure and passes it all on.
class RecordingWnd : public CWindowWnd {
 public:
  // With no super class the object registers the plain class "SkinTestRecording". With any super
  // class name it registers "SkinTestSuperEdit" as that class's superclass.
  explicit RecordingWnd(const char* super_class = nullptr) : super_class_(super_class) {}

  // Every message that reaches HandleMessage, in arrival order.
  std::vector<UINT> messages;
  HWND final_window = nullptr;
  // Number of OnFinalMessage calls; final_window keeps the handle passed to the last one.
  int finals = 0;

  int Count(UINT message) const {
    int n = 0;
    for (UINT m : messages) n += m == message;
    return n;
  }

 protected:
  const char* GetWindowClassName() const override {
    return super_class_ != nullptr ? "SkinTestSuperEdit" : "SkinTestRecording";
  }
  const char* GetSuperClassName() const override { return super_class_; }
  // Records each message, then forwards it to the base, so the window behaves as it would without
  // the recording.
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override {
    messages.push_back(message);
    return CWindowWnd::HandleMessage(message, wparam, lparam);
  }
  void OnFinalMessage(HWND hwnd) override {
    final_window = hwnd;
    ++finals;
  }

 private:
  const char* super_class_;
};

// Dispatches queued messages until the queue is empty, so posted keys have been turned into
// characters and handled by the time it returns.
void Pump() {
  MSG msg;
  while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
  }
}

// Text longer than the 63-character buffer comes back cut short.
std::string TextOf(HWND hwnd) {
  char text[64] = {};
  ::GetWindowTextA(hwnd, text, sizeof(text));
  return text;
}

TEST(WindowWnd, ASuperclassedEditBehavesAsAnEditAndGetsOurProcedure) {
  // Create registers the class and creates the window under CSkinHostUI::GetInstance, so the
  // instance must be set first.
  CSkinHostUI::SetInstance(::GetModuleHandleA(nullptr));
  RecordingWnd edit("EDIT");
  const HWND hwnd = edit.Create(nullptr, "abc", WS_POPUP | WS_VISIBLE | ES_AUTOHSCROLL, 0, 20, 20, 200, 30);
  ASSERT_NE(hwnd, nullptr);
  EXPECT_EQ(edit.GetHWND(), hwnd);
  char class_name[64] = {};
  ::GetClassNameA(hwnd, class_name, sizeof(class_name));
  EXPECT_STREQ(class_name, "SkinTestSuperEdit");
  EXPECT_EQ(::GetPropA(hwnd, "WndX"), &edit) << "the control procedure keeps its object in a property";
  // ControlProc keeps the object only in the property and leaves the user data zero.
  EXPECT_EQ(::GetWindowLongPtrA(hwnd, GWLP_USERDATA), 0);
  EXPECT_GT(edit.Count(WM_CREATE), 0) << "our procedure sees the creation";

  // Typed keys go through our procedure and the edit's own one, which
  // takes them as text.
  ::SetFocus(hwnd);
  ::SendMessageA(hwnd, EM_SETSEL, 3, 3);
  // Each character is posted as a key down and a key up with its virtual key (the low byte of
  // VkKeyScanA). TranslateMessage in Pump turns them into WM_CHAR, which the edit inserts at the
  // caret set to 3. The key-up lparam sets repeat count 1 and the previous-state and transition
  // bits.
  for (char c : std::string("de")) {
    ::PostMessageA(hwnd, WM_KEYDOWN, static_cast<WPARAM>(::VkKeyScanA(c) & 0xFF), 1);
    ::PostMessageA(hwnd, WM_KEYUP, static_cast<WPARAM>(::VkKeyScanA(c) & 0xFF), 0xC0000001);
  }
  Pump();
  EXPECT_EQ(TextOf(hwnd), "abcde");
  // One WM_CHAR for each of the two characters.
  EXPECT_EQ(edit.Count(WM_CHAR), 2);
  // The answer comes from the edit's own procedure, reached through old_proc_.
  EXPECT_EQ(::SendMessageA(hwnd, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL, DLGC_HASSETSEL) << "an edit's answer";

  // A second window of the class is made from the existing registration.
  RecordingWnd second("EDIT");
  // Registration finds the class already there, and Create accepts that.
  ASSERT_NE(second.Create(nullptr, "x", WS_POPUP, 0, 0, 0, 50, 20), nullptr);
  EXPECT_EQ(::GetPropA(second.GetHWND(), "WndX"), &second);
  ::DestroyWindow(second.GetHWND());

  ::DestroyWindow(hwnd);
  // DestroyWindow delivers WM_NCDESTROY before it returns, so FinalMessage has already run exactly
  // once.
  EXPECT_EQ(edit.finals, 1);
  EXPECT_EQ(edit.final_window, hwnd);
  EXPECT_EQ(edit.GetHWND(), nullptr);

  RecordingWnd missing("NoSuchSystemClass");
  // GetClassInfoExA fails both among system classes and in the module, so no window is made.
  EXPECT_EQ(missing.Create(nullptr, "", WS_POPUP, 0, 0, 0, 10, 10), nullptr) << "an unknown class to superclass";
}

TEST(WindowWnd, SubclassTakesAForeignWindowOverAndUnsubclassGivesItBack) {
  // Made with the plain API rather than a CWindowWnd, so the window starts with the edit's own
  // procedure.
  const HWND foreign = ::CreateWindowExA(0, "EDIT", "one", WS_POPUP, 0, 0, 100, 20, nullptr, nullptr,
                                         ::GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(foreign, nullptr);
  const LONG_PTR own_procedure = ::GetWindowLongPtrA(foreign, GWLP_WNDPROC);

  RecordingWnd wrapper;
  EXPECT_EQ(wrapper.Subclass(nullptr), nullptr);
  ASSERT_EQ(wrapper.Subclass(foreign), foreign);
  EXPECT_NE(::GetWindowLongPtrA(foreign, GWLP_WNDPROC), own_procedure);
  EXPECT_EQ(::GetPropA(foreign, "WndX"), &wrapper);
  // hwnd_ is already set, so the second take-over is refused.
  EXPECT_EQ(wrapper.Subclass(foreign), nullptr) << "one window at a time";

  ::SetWindowTextA(foreign, "two");
  // SetWindowTextA sends WM_SETTEXT synchronously, so the count is final at once.
  EXPECT_EQ(wrapper.Count(WM_SETTEXT), 1) << "messages reach our procedure";
  EXPECT_EQ(TextOf(foreign), "two") << "and the window's own one after it";

  wrapper.Unsubclass();
  EXPECT_EQ(::GetWindowLongPtrA(foreign, GWLP_WNDPROC), own_procedure) << "the old procedure is back";
  EXPECT_EQ(::GetPropA(foreign, "WndX"), nullptr);
  EXPECT_EQ(wrapper.GetHWND(), nullptr);
  ::SetWindowTextA(foreign, "three");
  EXPECT_EQ(wrapper.Count(WM_SETTEXT), 1) << "nothing reaches us any more";
  EXPECT_EQ(TextOf(foreign), "three");
  // hwnd_ is already null, so the call returns before touching the window.
  wrapper.Unsubclass();  // a second time changes nothing
  EXPECT_EQ(::GetWindowLongPtrA(foreign, GWLP_WNDPROC), own_procedure);

  // Taken over again and destroyed while held: the last message ends the
  // hold, and the window's own procedure has had it.
  ASSERT_EQ(wrapper.Subclass(foreign), foreign);
  ::DestroyWindow(foreign);
  // FinalMessage gives the procedure back, clears hwnd_ and calls OnFinalMessage once.
  EXPECT_EQ(wrapper.finals, 1);
  EXPECT_EQ(wrapper.final_window, foreign);
  EXPECT_EQ(wrapper.GetHWND(), nullptr);
  EXPECT_GT(wrapper.Count(WM_DESTROY), 0);
}

RECT WorkAreaNear(HWND hwnd) {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  ::GetMonitorInfoA(::MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &monitor);
  // The same work area that CenterWindow uses to clamp its result.
  return monitor.rcWork;
}

TEST(WindowWnd, CenterWindowCentresOnTheOwnerOrTheWorkAreaAndStaysInside) {
  CSkinHostUI::SetInstance(::GetModuleHandleA(nullptr));
  RecordingWnd owner;
  ASSERT_NE(owner.Create(nullptr, "owner", WS_POPUP, 0, 100, 80, 400, 300), nullptr);
  const korvac::UniqueWindow owner_window(owner.GetHWND());
  const RECT area = WorkAreaNear(owner.GetHWND());
  const int area_w = area.right - area.left;
  const int area_h = area.bottom - area.top;
  // The cases below need a work area larger than the owner and the windows; a smaller one would
  // clamp the centred points.
  ASSERT_GT(area_w, 500);
  ASSERT_GT(area_h, 400);

  struct Case {
    const char* what;
    bool owned;
    // Width and height are kept in right and bottom, and passed straight to SetWindowPos as cx and
    // cy.
    RECT owner_place;  // left, top, width, height
    SIZE size;
    POINT expected;
  };
  // Odd sizes: the owner spans 101 to 502, so x = 301 - 100 = 201 and y = 231 - 50 = 181. Bottom
  // right: the centred x, area.right - 50, overflows and is pulled back to area.right - 300. Above
  // left: x = area.left - 340 is raised to area.left. Too large: the negative offset is clamped to
  // the area's top-left.
  const Case cases[] = {
      {"on the owner", true, {100, 80, 400, 300}, {200, 100}, {100 + 100, 80 + 100}},
      {"on the owner, odd sizes", true, {101, 81, 401, 301}, {201, 101}, {101 + 200 - 100, 81 + 150 - 50}},
      {"on the work area without an owner", false, {100, 80, 400, 300}, {300, 200},
       {(area.left + area.right) / 2 - 150, (area.top + area.bottom) / 2 - 100}},
      {"an owner at the bottom right: pushed back in", true,
       {area.right - 100, area.bottom - 50, 400, 300}, {300, 200}, {area.right - 300, area.bottom - 200}},
      {"an owner above and left of the area: moved to its edge", true,
       {area.left - 390, area.top - 290, 400, 300}, {300, 200}, {area.left, area.top}},
      {"larger than the work area: its top-left corner stays in", false, {100, 80, 400, 300},
       {area_w + 100, area_h + 60}, {area.left, area.top}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ::SetWindowPos(owner.GetHWND(), nullptr, c.owner_place.left, c.owner_place.top, c.owner_place.right,
                   c.owner_place.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
    RecordingWnd window;
    // A window created with a parent and WS_POPUP gets that parent as its owner. Starting at (5,
    // 5) shows that CenterWindow really moves it.
    ASSERT_NE(window.Create(c.owned ? owner.GetHWND() : nullptr, "centred", WS_POPUP, 0, 5, 5,
                            c.size.cx, c.size.cy),
              nullptr);
    const korvac::UniqueWindow placed_window(window.GetHWND());
    window.CenterWindow();
    Pump();
    RECT placed{};
    ::GetWindowRect(window.GetHWND(), &placed);
    EXPECT_EQ(placed.left, c.expected.x);
    EXPECT_EQ(placed.top, c.expected.y);
    // SWP_NOSIZE keeps the size the window was created with.
    EXPECT_EQ(placed.right - placed.left, c.size.cx) << "moved, not resized";
    EXPECT_EQ(placed.bottom - placed.top, c.size.cy);
  }
}

}  // namespace
}  // namespace SkinUI
