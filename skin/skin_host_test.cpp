// Real windows under Wine: a CWindowWnd with its CSkinHostUI, built from a
// skin document, driven by messages posted to the window and pumped
// through the toolkit's own pre-translation, and read back from its
// controls and pixels.
#include "skin/skin_host.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/text.h"
#include "skin/container.h"
#include "skin/control.h"
#include "skin/dialog_builder.h"
#include "skin/gdi_handles.h"
#include "skin/image_loader.h"
#include "skin/markup_values.h"
#include "skin/window_wnd.h"
#include "tests/skin/canvas.h"
#include "tests/skin/png_writer.h"
#include "tests/support/screen_pictures.h"

namespace SkinUI {
namespace {

// A control that records its events and draws its text with a host font.
class ProbeUI : public CControlUI {
 public:
  // One entry per event delivered to DoEvent, keeping only its type, pointer position and wparam,
  // so a test can check where a release arrived.
  struct Seen {
    int type;
    POINT mouse;
    WPARAM wparam;
  };

  // The label attribute changes only the class name reported here; the shortcut test's caption
  // probe differs from the others by this alone.
  const char* GetClass() const override { return label_ ? "ProbeLabelUI" : "ProbeUI"; }
  // Only probes given tabstop="true" report the tab-stop flag, so untagged probes stay out of the
  // tab order the focus test checks.
  UINT GetControlFlags() const override { return tab_stop_ ? static_cast<UINT>(kControlFlagTabStop) : 0u; }
  // The counter moves only when the base class accepts the activation; an activation it refuses is
  // not counted.
  bool Activate() override {
    if (!CControlUI::Activate()) return false;
    ++activations;
    return true;
  }
  // Each event is recorded before the base class sees it, so even events the base class handles
  // fully show up in `seen`.
  void DoEvent(InputEventUI& event) override {
    seen.push_back({event.type, event.mouse, event.wparam});
    CControlUI::DoEvent(event);
  }
  // font is read as a number into font_, an index into the host's fonts; tabstop and label are
  // read as booleans; every other name falls through to the base class.
  void SetAttribute(const char* name, const char* value) override {
    if (std::strcmp(name, "font") == 0) font_ = ParseNumber(value);
    else if (std::strcmp(name, "tabstop") == 0) tab_stop_ = ParseBool(value);
    else if (std::strcmp(name, "label") == 0) label_ = ParseBool(value);
    else CControlUI::SetAttribute(name, value);
  }
  // Draws nothing until there is both text and a host; otherwise the text is widened from the ANSI
  // encoding and drawn in black on one line, centred vertically and left-aligned in the control's
  // rectangle.
  void PaintText(HDC dc) override {
    if (text_.empty() || host_ == nullptr) return;
    ScopedSelect font(dc, host_->GetFont(font_));
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, RGB(0, 0, 0));
    std::wstring wide = korvac::AnsiToWide(text_);
    // A copy, because DrawTextW takes a writable rectangle.
    RECT area = item_;
    ::DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &area, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
  }
  // Counts recorded events of the given type; each comparison adds 0 or 1.
  int Count(int type) const {
    int n = 0;
    for (const Seen& s : seen) n += s.type == type;
    return n;
  }

  std::vector<Seen> seen;
  int activations = 0;

 private:
  // Font index -1 until a font attribute sets one.
  int font_ = -1;
  bool tab_stop_ = false;
  bool label_ = false;
};

// A popup window that builds its skin while handling WM_CREATE, records every notification the
// host sends it, and creates Probe elements for the builder.
class TestWindow : public CWindowWnd, public INotifyUI, public IDialogBuilderCallback {
 public:
  // One notification, with the root's position as it stood when the notification arrived, so a
  // test can tell whether layout came first.
  struct Note {
    std::string type;
    CControlUI* sender;
    WPARAM wparam;
    RECT root_pos;
  };

  // Create runs inside the constructor and sends WM_CREATE, whose handler reads skin_, so skin_
  // must be set first. The 800 by 572 size is only a start; the windowinit test expects the skin's
  // size attribute to replace it.
  explicit TestWindow(std::string skin, DWORD style = WS_POPUP) {
    skin_ = std::move(skin);
    Create(nullptr, "skin test", style | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0, 0, 0, 800, 572);
  }
  // The window may already be gone, so it is destroyed only while its handle is still valid.
  ~TestWindow() override {
    if (::IsWindow(GetHWND())) ::DestroyWindow(GetHWND());
  }

  CSkinHostUI host;
  std::vector<Note> notes;
  // Optional hook, called after each notification is recorded.
  std::function<void(NotifyMsgUI&)> on_notify;

  // The cast is unchecked: the name must belong to a Probe element.
  ProbeUI* Probe(const char* name) { return static_cast<ProbeUI*>(host.FindControl(name)); }
  int Notes(const char* type) const {
    int n = 0;
    for (const Note& note : notes) n += note.type == type;
    return n;
  }
  // Pumps messages the way CSkinHostUI::MessageLoop does, for `ms` or until
  // `done` holds.
  void Pump(DWORD ms, const std::function<bool()>& done = nullptr) {
    // The deadline is compared through a signed difference, so the loop still ends if the tick
    // count wraps between start and end.
    const DWORD end = ::GetTickCount() + ms;
    while (static_cast<int>(end - ::GetTickCount()) > 0) {
      MSG msg;
      // Bounded, so that a flood of timer messages cannot hold the pump.
      for (int n = 0; n < 1000 && ::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++n) {
        // The toolkit's pre-translation sees each message first; only messages it does not claim
        // get the usual translate and dispatch.
        if (!CSkinHostUI::TranslateMessage(&msg)) {
          ::TranslateMessage(&msg);
          ::DispatchMessageA(&msg);
        }
      }
      // `done` is checked after each batch and before sleeping, so a condition that holds ends the
      // pump within one batch.
      if (done && done()) return;
      ::Sleep(5);
    }
  }
  void Show() {
    ::ShowWindow(GetHWND(), SW_SHOWNORMAL);
    // Waits up to 3 seconds for the host's windowinit notification, so the skin has been laid out
    // when Show returns.
    Pump(3000, [this] { return Notes("windowinit") > 0; });
  }
  // Posting rather than sending puts the message through the pump and the toolkit's
  // pre-translation, as real input would be; 50 ms is then pumped for it to take effect.
  void Post(UINT message, WPARAM wparam, int x, int y) {
    ::PostMessageA(GetHWND(), message, wparam, MAKELPARAM(x, y));
    Pump(50);
  }
  // 0xRRGGBB of a window pixel as painted.
  uint32_t Pixel(int x, int y) {
    return korvac::test::ShownPixel(GetHWND(), x, y);
  }

 protected:
  // CS_DBLCLKS makes the system turn a quick second click into a double-click message.
  const char* GetWindowClassName() const override { return "SkinTestWindow"; }
  UINT GetClassStyle() const override { return CS_DBLCLKS; }
  // On WM_CREATE the host is initialised with the window before the builder gets it, then the
  // built root is attached, and only then is this window added as a notifier. Every later message
  // goes to the host first and falls back to CWindowWnd when the host leaves it.
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override {
    if (message == WM_CREATE) {
      host.Init(GetHWND());
      CDialogBuilder builder;
      CControlUI* root = builder.Create(skin_.c_str(), nullptr, this, &host);
      // A null root fails the test with the builder's error text and the place in the skin where
      // it stopped.
      EXPECT_NE(root, nullptr) << builder.GetLastErrorMessage() << " at " << builder.GetLastErrorLocation();
      host.AttachDialog(root);
      host.AddNotifier(this);
      return 0;
    }
    LRESULT result = 0;
    if (host.MessageHandler(message, wparam, lparam, result)) return result;
    return CWindowWnd::HandleMessage(message, wparam, lparam);
  }
  void Notify(NotifyMsgUI& msg) override {
    // The root's position is captured at this moment; before any root exists an empty rectangle is
    // stored.
    notes.push_back({msg.type, msg.sender, msg.wparam, host.GetRoot() ? host.GetRoot()->GetPos() : RECT{}});
    if (on_notify) on_notify(msg);
  }
  // Only the Probe tag is made here; returning nullptr for any other tag leaves it to the builder.
  CControlUI* CreateControl(const char* tag) override {
    return std::strcmp(tag, "Probe") == 0 ? new ProbeUI : nullptr;
  }

 private:
  std::string skin_;
};

TEST(SkinHost, WindowInitArrivesOnceAfterTheFirstLayout) {
  // The root takes the whole client area: its pos and float are ignored.
  TestWindow window("<Window size=\"300,200\"><VerticalLayout float=\"true\" pos=\"4,0,100,50\">"
                    "<Probe name=\"p\" height=\"20\"/></VerticalLayout></Window>");
  window.Show();
  // Twenty forced repaints, each followed by a short pump, give the host many chances to send
  // windowinit a second time.
  for (int i = 0; i < 20; ++i) {
    ::InvalidateRect(window.GetHWND(), nullptr, FALSE);
    ::UpdateWindow(window.GetHWND());
    window.Pump(5);
  }
  ASSERT_EQ(window.Notes("windowinit"), 1);
  const TestWindow::Note& init = window.notes.front();
  EXPECT_EQ(init.type, "windowinit");
  EXPECT_EQ(init.sender, window.host.GetRoot());
  RECT client;
  ::GetClientRect(window.GetHWND(), &client);
  EXPECT_EQ(client.right, 300) << "the skin's size";
  EXPECT_TRUE(::EqualRect(&init.root_pos, &client)) << "laid out before windowinit";
  // The probe starts at the client's top edge, so its 20-pixel height ends at bottom 20.
  EXPECT_EQ(window.Probe("p")->GetPos().bottom, 20);
}

TEST(SkinHost, CaptureGivesTheButtonUpOutsideTheControl) {
  TestWindow window("<Window size=\"400,100\"><HorizontalLayout>"
                    "<Probe name=\"p\" width=\"100\"/><Probe name=\"rest\"/></HorizontalLayout></Window>");
  window.Show();
  ProbeUI* probe = window.Probe("p");
  ProbeUI* rest = window.Probe("rest");
  // The first move lets the host see the pointer over p at 50,50 before the press.
  window.Post(WM_MOUSEMOVE, 0, 50, 50);
  window.Post(WM_LBUTTONDOWN, MK_LBUTTON, 50, 50);
  EXPECT_TRUE(window.host.IsCaptured());
  EXPECT_EQ(window.host.GetFocus(), probe);
  // With the button held, the pointer moves to x 300, inside the rest probe; the release there is
  // still expected at p, which holds the capture.
  window.Post(WM_MOUSEMOVE, MK_LBUTTON, 300, 50);
  window.Post(WM_LBUTTONUP, 0, 300, 50);
  EXPECT_FALSE(window.host.IsCaptured());
  ASSERT_EQ(probe->Count(kEventButtonDown), 1);
  ASSERT_EQ(probe->Count(kEventButtonUp), 1);
  for (const ProbeUI::Seen& s : probe->seen) {
    if (s.type == kEventButtonUp) {
      EXPECT_EQ(s.mouse.x, 300) << "released outside, still delivered";
    }
  }
  // Leaving p and entering rest are each expected exactly once, even though p holds the capture
  // during the move.
  EXPECT_EQ(probe->Count(kEventMouseLeave), 1);
  EXPECT_EQ(rest->Count(kEventMouseEnter), 1);
  EXPECT_EQ(rest->Count(kEventButtonUp), 0);
  EXPECT_GE(probe->Count(kEventMouseMove), 1) << "moves go to the control that holds the capture";
}

TEST(SkinHost, TimersRestartAfterKillTimerWithTheirOwnId) {
  TestWindow window("<Window size=\"100,100\"><VerticalLayout><Probe name=\"p\"/></VerticalLayout></Window>");
  window.Show();
  ProbeUI* probe = window.Probe("p");
  auto ticks = [&window, probe] {
    int n = 0;
    // Counts timer notifications from this probe for its own id 1 only.
    for (const auto& note : window.notes) n += note.type == "timer" && note.sender == probe && note.wparam == 1;
    return n;
  };
  ASSERT_TRUE(probe->SetTimer(1, 20));
  // A second SetTimer with the same id, while the first still runs, returns false.
  EXPECT_FALSE(probe->SetTimer(1, 20)) << "already running";
  window.Pump(2000, [&] { return ticks() >= 2; });
  ASSERT_GE(ticks(), 2);
  probe->KillTimer(1);
  // Pumping 30 ms after the kill drains ticks already queued, so `stopped` is counted after them.
  window.Pump(30);
  const int stopped = ticks();
  window.Pump(150);
  EXPECT_EQ(ticks(), stopped) << "killed";
  ASSERT_TRUE(probe->SetTimer(1, 20)) << "the killed record restarts";
  window.Pump(2000, [&] { return ticks() > stopped; });
  EXPECT_GT(ticks(), stopped);
  // The restarted timer is live, so killing it through the host succeeds; id 2 was never set, so
  // that kill returns false.
  EXPECT_TRUE(window.host.KillTimer(probe, 1));
  EXPECT_FALSE(window.host.KillTimer(probe, 2));
}

TEST(SkinHost, TabMovesTheFocusInTreeOrderAndWrapsBothWays) {
  // a, b and c are the only visible, enabled tab stops: no lacks the flag, hidden is invisible and
  // disabled is disabled.
  TestWindow window(
      "<Window size=\"300,100\"><HorizontalLayout>"
      "<Probe name=\"a\" tabstop=\"true\"/>"
      "<VerticalLayout><Probe name=\"no\"/><Probe name=\"b\" tabstop=\"true\"/>"
      "<Probe name=\"hidden\" tabstop=\"true\" visible=\"false\"/></VerticalLayout>"
      "<Probe name=\"disabled\" tabstop=\"true\" enabled=\"false\"/>"
      "<Probe name=\"c\" tabstop=\"true\"/>"
      "</HorizontalLayout></Window>");
  window.Show();
  window.Pump(100);
  EXPECT_EQ(window.host.GetFocus(), window.Probe("a")) << "the first paint focuses the first tab stop";
  std::vector<std::string> order;
  // Forward from a: b, then c, then round to a.
  for (int i = 0; i < 3; ++i) {
    window.Post(WM_KEYDOWN, VK_TAB, 0, 0);
    order.push_back(window.host.GetFocus() ? window.host.GetFocus()->GetName() : "none");
  }
  EXPECT_EQ(order, (std::vector<std::string>{"b", "c", "a"}));
  // Shift is held by writing this thread's keyboard state, which is what a key-state query made
  // while the Tab is handled reads.
  BYTE keys[256];
  ::GetKeyboardState(keys);
  keys[VK_SHIFT] = 0x80;
  ::SetKeyboardState(keys);
  order.clear();
  // Backward from a wraps to c, then goes to b.
  for (int i = 0; i < 2; ++i) {
    window.Post(WM_KEYDOWN, VK_TAB, 0, 0);
    order.push_back(window.host.GetFocus() ? window.host.GetFocus()->GetName() : "none");
  }
  keys[VK_SHIFT] = 0;
  ::SetKeyboardState(keys);
  EXPECT_EQ(order, (std::vector<std::string>{"c", "b"}));
  // Six focus changes are the first focus on a plus five Tabs; kill-focus counts one fewer, since
  // nothing had the focus before a.
  EXPECT_GE(window.Notes("setfocus"), 6);
  EXPECT_GE(window.Notes("killfocus"), 5);
}

TEST(SkinHost, AltShortcutFocusesAndActivatesAndALabelPointsToTheNextControl) {
  TestWindow window(
      "<Window size=\"300,100\"><HorizontalLayout>"
      "<Probe name=\"first\" tabstop=\"true\"/>"
      "<Probe name=\"yes\" shortcut=\"Y\" tabstop=\"true\"/>"
      "<Probe name=\"caption\" shortcut=\"n\" label=\"true\"/>"
      "<Probe name=\"next\" tabstop=\"true\"/>"
      "</HorizontalLayout></Window>");
  window.Show();
  // Later children are searched first: the label's match picks the
  // control searched after it, the one before it in the tree.
  window.Post(WM_SYSCHAR, 'y', 0, 0);
  // The lower-case 'y' matches the shortcut Y, so matching is expected to ignore case.
  EXPECT_EQ(window.host.GetFocus(), window.Probe("yes"));
  EXPECT_EQ(window.Probe("yes")->activations, 1);
  // N matches the caption label's n; by the search order above, the target is yes, which is
  // activated a second time.
  window.Post(WM_SYSCHAR, 'N', 0, 0);
  EXPECT_EQ(window.Probe("caption")->activations, 0) << "a label is never the target";
  EXPECT_EQ(window.Probe("yes")->activations, 2);
  // q is no probe's shortcut, so nothing new is activated.
  window.Post(WM_SYSCHAR, 'q', 0, 0);
  EXPECT_EQ(window.Probe("first")->activations + window.Probe("next")->activations, 0);
}

// Searches this thread's windows for a tooltip window owned by `owner`; returns nullptr if none
// exists yet.
HWND FindToolTip(HWND owner) {
  struct Search {
    HWND owner;
    HWND found;
  } search{owner, nullptr};
  ::EnumThreadWindows(
      ::GetCurrentThreadId(),
      [](HWND hwnd, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        char name[64] = {};
        ::GetClassNameA(hwnd, name, sizeof(name));
        // Class names are compared without case; returning FALSE stops the enumeration at the
        // first match.
        if (_stricmp(name, TOOLTIPS_CLASSA) == 0 && ::GetWindow(hwnd, GW_OWNER) == s->owner) {
          s->found = hwnd;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

TEST(SkinHost, TooltipsShowOnlyForControlsWithATooltipText) {
  TestWindow window("<Window size=\"300,100\"><HorizontalLayout>"
                    "<Probe name=\"plain\" width=\"100\"/><Probe name=\"tip\" tooltip=\"安装路径选择\"/>"
                    "</HorizontalLayout></Window>");
  window.Show();
  // The plain probe spans x 0 to 99, so a rest at 50,50 lies over it, and it has no tooltip text.
  window.Post(WM_MOUSEMOVE, 0, 50, 50);
  window.Post(WM_MOUSEHOVER, 0, 50, 50);
  HWND tooltip = FindToolTip(window.GetHWND());
  EXPECT_TRUE(tooltip == nullptr || !::IsWindowVisible(tooltip)) << "no text, no tooltip";
  EXPECT_EQ(window.Probe("plain")->Count(kEventMouseHover), 1);

  window.Post(WM_MOUSEMOVE, 0, 200, 50);
  window.Post(WM_MOUSEHOVER, 0, 200, 50);
  tooltip = FindToolTip(window.GetHWND());
  ASSERT_NE(tooltip, nullptr);
  EXPECT_TRUE(::IsWindowVisible(tooltip));
  char text[64] = {};
  // The tool is looked up by the window handle, given as both hwnd and uId; TTM_GETTEXTA copies at
  // most sizeof(text) bytes into `text`.
  TTTOOLINFOA tool{};
  tool.cbSize = TTTOOLINFOA_V2_SIZE;
  tool.hwnd = window.GetHWND();
  tool.uId = reinterpret_cast<UINT_PTR>(window.GetHWND());
  tool.lpszText = text;
  ::SendMessageA(tooltip, TTM_GETTEXTA, sizeof(text), reinterpret_cast<LPARAM>(&tool));
  EXPECT_STREQ(text, "安装路径选择");

  // A move to the same point counts as the pointer still resting.
  window.Post(WM_MOUSEMOVE, 0, 200, 50);
  EXPECT_TRUE(::IsWindowVisible(tooltip)) << "the pointer still rests";
  window.Post(WM_MOUSEMOVE, 0, 203, 51);
  EXPECT_FALSE(::IsWindowVisible(tooltip)) << "hidden once the pointer moves on, even within the control";
  window.Post(WM_MOUSEHOVER, 0, 203, 51);
  EXPECT_TRUE(::IsWindowVisible(tooltip)) << "back after the next rest";
  window.Post(WM_LBUTTONDOWN, MK_LBUTTON, 203, 51);
  window.Post(WM_LBUTTONUP, 0, 203, 51);
  EXPECT_FALSE(::IsWindowVisible(tooltip)) << "hidden by a click";

  window.Post(WM_MOUSEHOVER, 0, 203, 51);
  ASSERT_TRUE(::IsWindowVisible(tooltip));
  window.Post(WM_MOUSELEAVE, 0, 0, 0);
  EXPECT_FALSE(::IsWindowVisible(tooltip)) << "hidden when the mouse leaves the window";
}

// A field with a button right below it, as the installer's folder panel
// has: the field's tooltip shows where it hides neither button, wherever
// the pointer rests on the field.
TEST(SkinHost, TooltipsHideNoControlThePointerActsOn) {
  // The 40-pixel control pushes the row down to y 40 to 60. There field spans x 0 to 259 and side
  // x 260 to 299, while below lies at y 60 to 80 across the whole width.
  TestWindow window("<Window size=\"300,200\"><VerticalLayout>"
                    "<Control height=\"40\"/>"
                    "<HorizontalLayout height=\"20\"><Probe name=\"field\" tooltip=\"安装目录\"/>"
                    "<Probe name=\"side\" width=\"40\" tabstop=\"true\"/></HorizontalLayout>"
                    "<Probe name=\"below\" height=\"20\" tabstop=\"true\"/><Control/>"
                    "</VerticalLayout></Window>");
  window.Show();
  // Control rectangles are in client coordinates; both corners are mapped to the screen so they
  // can be compared with the tooltip's window rectangle.
  auto screen_rect = [&](const char* name) {
    RECT rect = window.Probe(name)->GetPos();
    ::MapWindowPoints(window.GetHWND(), HWND_DESKTOP, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
  };
  // x 10, 130 and 255 rest near the field's left end, its middle and its right end, the last just
  // short of side; y 50 is the middle of the row.
  for (int x : {10, 130, 255}) {
    SCOPED_TRACE("pointer at x " + std::to_string(x));
    window.Post(WM_MOUSEMOVE, 0, x, 50);
    window.Post(WM_MOUSEHOVER, 0, x, 50);
    HWND tooltip = FindToolTip(window.GetHWND());
    ASSERT_NE(tooltip, nullptr);
    ASSERT_TRUE(::IsWindowVisible(tooltip));
    RECT tip{};
    ::GetWindowRect(tooltip, &tip);
    RECT meet{};
    for (const char* clickable : {"below", "side"}) {
      const RECT target = screen_rect(clickable);
      EXPECT_FALSE(::IntersectRect(&meet, &tip, &target)) << "covers " << clickable;
    }
    // A one-pixel move hides the tooltip before the next position is tried.
    window.Post(WM_MOUSEMOVE, 0, x + 1, 50);
    EXPECT_FALSE(::IsWindowVisible(tooltip));
  }
}

TEST(SkinHost, MinInfoLimitsTheWindowSize) {
  // WS_THICKFRAME makes the window resizable, so a size request can go through WM_GETMINMAXINFO.
  TestWindow limited("<Window size=\"500,400\" mininfo=\"400,300\"><VerticalLayout/></Window>",
                     WS_POPUP | WS_THICKFRAME);
  limited.Show();
  MINMAXINFO info{};
  // The minimum starts at 1,1, so any other value must come from the host; a later 100 by 100
  // resize request should then be raised to 400 by 300.
  info.ptMinTrackSize = POINT{1, 1};
  ::SendMessageA(limited.GetHWND(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.ptMinTrackSize.x, 400);
  EXPECT_EQ(info.ptMinTrackSize.y, 300);
  ::SetWindowPos(limited.GetHWND(), nullptr, 0, 0, 100, 100, SWP_NOMOVE | SWP_NOZORDER);
  limited.Pump(50);
  RECT rect;
  ::GetWindowRect(limited.GetHWND(), &rect);
  EXPECT_GE(rect.right - rect.left, 400);
  EXPECT_GE(rect.bottom - rect.top, 300);

  TestWindow free("<Window size=\"500,400\" mininfo=\"0,0\"><VerticalLayout/></Window>", WS_POPUP | WS_THICKFRAME);
  free.Show();
  // Preset to 7,9; a mininfo of 0,0 should leave these unchanged.
  info.ptMinTrackSize = POINT{7, 9};
  ::SendMessageA(free.GetHWND(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.ptMinTrackSize.x, 7) << "0 leaves the system's limit";
  EXPECT_EQ(info.ptMinTrackSize.y, 9);
}

// Paints red into the window before its first paint, then lets the skin
// (half-transparent blue over everything) paint several times.
uint32_t PaintOverRed(bool bktrans) {
  // The root's bkcolor is pure blue with alpha 0x80; bktrans switches the host's background
  // snapshot on or off.
  std::string skin = std::string("<Window size=\"100,100\" bktrans=\"") + (bktrans ? "true" : "false") +
                     "\"><VerticalLayout bkcolor=\"#800000FF\"/></Window>";
  TestWindow window(skin);
  ::ShowWindow(window.GetHWND(), SW_SHOWNORMAL);
  {
    // Red is drawn straight into the window's device context after it is shown, but before pumping
    // lets the first paint run.
    const korvac::WindowDc dc(window.GetHWND());
    const RECT all{0, 0, 100, 100};
    const UniqueGdiObject red(::CreateSolidBrush(RGB(255, 0, 0)));
    ::FillRect(dc.get(), &all, static_cast<HBRUSH>(red.get()));
  }
  window.Pump(3000, [&window] { return window.Notes("windowinit") > 0; });
  // Five more full repaints, so the result must hold across repeated paints and not only the
  // first.
  for (int i = 0; i < 5; ++i) {
    ::InvalidateRect(window.GetHWND(), nullptr, FALSE);
    ::UpdateWindow(window.GetHWND());
  }
  return window.Pixel(50, 50);
}

TEST(SkinHost, BackgroundSnapshotKeepsWhatWasUnderTheSkin) {
  // Half blue over red gives roughly 0x80 in both red and blue, above the 0x70 each check needs.
  const uint32_t kept = PaintOverRed(true);
  EXPECT_GE((kept >> 16) & 0xFF, 0x70u) << std::hex << kept << ": the red stays under the blue";
  EXPECT_GE(kept & 0xFF, 0x70u) << std::hex << kept;
  const uint32_t plain = PaintOverRed(false);
  // Without the snapshot, the red channel must be nearly zero.
  EXPECT_LE((plain >> 16) & 0xFF, 0x10u) << std::hex << plain << ": without it, the red is gone";
}

TEST(SkinHost, ChineseTextShowsRealGlyphs) {
  TestWindow window(
      "<Window size=\"360,120\"><Font name=\"新宋体\" size=\"14\"/><Font name=\"微软雅黑\" size=\"18\"/>"
      "<VerticalLayout bkcolor=\"#FFFFFFFF\" inset=\"10,10,10,10\">"
      "<Probe name=\"song\" font=\"0\" height=\"40\" text=\"安装目录：新宋体\"/>"
      "<Probe name=\"yahei\" font=\"1\" height=\"50\" text=\"卸载完成：微软雅黑\"/>"
      "</VerticalLayout></Window>");
  window.Show();
  window.Pump(100);
  // Each host font is selected into a window DC and asked for the glyphs of four Chinese
  // characters; GGI_MARK_NONEXISTING_GLYPHS marks a missing glyph as 0xFFFF.
  for (int font = 0; font < 2; ++font) {
    SCOPED_TRACE(font);
    const korvac::WindowDc dc(window.GetHWND());
    const ScopedSelect select(dc.get(), window.host.GetFont(font));
    WORD glyphs[4] = {};
    EXPECT_EQ(::GetGlyphIndicesW(dc.get(), L"安装卸载", 4, glyphs, GGI_MARK_NONEXISTING_GLYPHS), 4u);
    for (WORD g : glyphs) EXPECT_NE(g, 0xFFFF) << "the face maps to a font with Chinese glyphs";
  }
  // Dark pixels where the text is drawn.
  int dark = 0;
  // Counts pixels with a blue channel below 0x80 in x 10 to 199 and y 10 to 99; the background is
  // white, so only the black text counts, and more than 200 such pixels are required.
  for (int y = 10; y < 100; ++y) {
    for (int x = 10; x < 200; ++x) dark += (window.Pixel(x, y) & 0xFF) < 0x80;
  }
  EXPECT_GT(dark, 200);
  // The window as a picture, for a person to look at.
  RECT client;
  ::GetClientRect(window.GetHWND(), &client);
  // Saved for inspection; the test never reads the file back.
  korvac::test::SaveBmp(L"skin_chinese_text.bmp", client.right, client.bottom,
                        korvac::test::CapturePixels(window.GetHWND(), client));
}

}  // namespace
}  // namespace SkinUI

namespace SkinUI {
namespace {

// The system's own input: the pointer moved and the button pressed through
// SendInput, which Wine passes to the X server like a user's hand.
TEST(SkinHost, RealMouseInputIsCapturedByThePressedControl) {
  // The window is 300 by 80; p covers x 0 to 99 and rest covers the remainder.
  TestWindow window("<Window size=\"300,80\"><HorizontalLayout>"
                    "<Probe name=\"p\" width=\"100\"/><Probe name=\"rest\"/></HorizontalLayout></Window>");
  // Out of the way of windows that other tests show at the same time.
  ::SetWindowPos(window.GetHWND(), HWND_TOPMOST, 1500, 900, 0, 0, SWP_NOSIZE);
  window.Show();
  ::SetForegroundWindow(window.GetHWND());
  window.Pump(200);
  // A popup's client origin is its window origin at 1500,900. Absolute SendInput coordinates run
  // from 0 to 65535 across the primary screen: on a screen 1920 wide, client x 50 is screen x 1550
  // and becomes 1550 * 65535 / 1919, about 52933. Each call then pumps 150 ms.
  auto send = [&window](DWORD flags, int x, int y) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dx = (1500 + x) * 65535 / (::GetSystemMetrics(SM_CXSCREEN) - 1);
    input.mi.dy = (900 + y) * 65535 / (::GetSystemMetrics(SM_CYSCREEN) - 1);
    input.mi.dwFlags = flags | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    ::SendInput(1, &input, sizeof(input));
    window.Pump(150);
  };
  ProbeUI* probe = window.Probe("p");
  // Move first, then press at 50,40 inside p, move to 250,40 inside rest, and release there.
  send(0, 50, 40);
  send(MOUSEEVENTF_LEFTDOWN, 50, 40);
  send(0, 250, 40);
  send(MOUSEEVENTF_LEFTUP, 250, 40);
  ASSERT_EQ(probe->Count(kEventButtonDown), 1);
  ASSERT_EQ(probe->Count(kEventButtonUp), 1);
  for (const ProbeUI::Seen& s : probe->seen) {
    if (s.type == kEventButtonUp) {
      EXPECT_GT(s.mouse.x, 200) << "released over the other control";
    }
  }
  EXPECT_EQ(window.Probe("rest")->Count(kEventButtonUp), 0);
  EXPECT_FALSE(window.host.IsCaptured());
}

TEST(SkinHost, RemovedControlsAreDestroyedByTheDelayedCleanup) {
  TestWindow window("<Window size=\"100,100\"><VerticalLayout><Probe name=\"gone\"/><Probe name=\"kept\"/>"
                    "</VerticalLayout></Window>");
  window.Show();
  ProbeUI* gone = window.Probe("gone");
  bool destroyed = false;
  // Sets the flag once gone's OnDestroy event fires.
  gone->OnDestroy += [&destroyed](void*) {
    destroyed = true;
    return true;
  };
  // A running timer on the removed control lets the test check later that destroying the control
  // also stops its timer.
  gone->SetTimer(3, 10);
  auto* root = static_cast<IContainerUI*>(window.host.GetRoot()->GetInterface("IContainer"));
  ASSERT_TRUE(root->Remove(gone));
  EXPECT_FALSE(destroyed) << "not while the message that removed it may still use it";
  // The destruction is expected during later pumping, within 300 ms.
  window.Pump(300, [&destroyed] { return destroyed; });
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(window.host.FindControl("gone"), nullptr);
  // With gone removed, kept is the root's first item.
  EXPECT_EQ(window.host.FindControl("kept"), root->GetItemAt(0));
  const int timers = window.Notes("timer");
  window.Pump(100);
  EXPECT_EQ(window.Notes("timer"), timers) << "its timer went with it";
}

}  // namespace
}  // namespace SkinUI

namespace SkinUI {
namespace {

TEST(SkinHost, SystemTimerIdsWrapWithoutTakingALiveTimersId) {
  TestWindow window("<Window size=\"100,100\"><VerticalLayout><Probe name=\"a\"/><Probe name=\"b\"/>"
                    "<Probe name=\"other\"/></VerticalLayout></Window>");
  window.Show();
  ProbeUI* a = window.Probe("a");
  ProbeUI* b = window.Probe("b");
  ProbeUI* other = window.Probe("other");
  auto ticks = [&window](ProbeUI* probe) {
    int n = 0;
    for (const auto& note : window.notes) n += note.type == "timer" && note.sender == probe;
    return n;
  };
  // a holds the first system id; 254 timers made and dropped after it
  // bring the counter round to that id again.
  ASSERT_TRUE(a->SetTimer(1, 100));
  // Each pass takes a new system id and frees it again at once.
  for (int i = 0; i < 254; ++i) {
    ASSERT_TRUE(other->SetTimer(1, 1000));
    window.host.KillTimer(other);
  }
  ASSERT_TRUE(b->SetTimer(1, 100));
  window.Pump(2000, [&] { return ticks(a) >= 2 && ticks(b) >= 2; });
  EXPECT_GE(ticks(a), 2);
  EXPECT_GE(ticks(b), 2) << "b got an id of its own";

  // 255 system ids per window: with all of them live, a new timer is refused.
  window.host.KillTimer(a);
  window.host.KillTimer(b);
  for (UINT id = 1; id <= 255; ++id) ASSERT_TRUE(other->SetTimer(id, 1000)) << id;
  // All of other's 255 timers are still live, so the 256th has no system id left and is refused.
  EXPECT_FALSE(other->SetTimer(256, 1000));
  window.host.KillTimer(other);
  EXPECT_TRUE(other->SetTimer(256, 1000)) << "ids free again";
}

}  // namespace
}  // namespace SkinUI

namespace SkinUI {
namespace {

// A picture of what a window shows, green where nothing was painted.
class Snapshot : public skintest::Canvas {
 public:
  // Every pixel starts as 0xFF00FF00, so a pixel a snapshot never receives stays green and differs
  // from the shown one.
  Snapshot(int width, int height) : Canvas(width, height, 0xFF00FF00) {}
};

// WM_PRINTCLIENT and PrintWindow paint the same pixels as the paint pass
// shows: colours, a gradient, a border, a faded half-transparent picture
// (blended by the platform there and by the toolkit in the paint pass) and
// text.
TEST(SkinHost, PrintingTheClientAreaPaintsWhatThePaintPassShows) {
  std::vector<uint32_t> picture(40 * 30);
  for (int y = 0; y < 30; ++y) {
    // Alpha rises from 60 at the left to 216 at the right (60 + 4x), red and green are fixed at
    // 0xC0 and 0x20, and blue rises by 8 per row, from 0 to 232.
    for (int x = 0; x < 40; ++x) picture[y * 40 + x] = (static_cast<uint32_t>(60 + x * 4) << 24) | 0xC02000 | (y * 8);
  }
  // Written under the file name the skin's bkimage refers to.
  ASSERT_TRUE(korvac_test::WritePng("skin print picture.png", 40, 30, picture));
  TestWindow window(
      "<Window size=\"200,120\"><Font name=\"新宋体\" size=\"14\"/>"
      "<VerticalLayout bkcolor=\"#FFF0F4FA\">"
      "<Control height=\"30\" bkcolor=\"#FF2080E0\" bkcolor2=\"#FFFFFFFF\"/>"
      "<Control height=\"40\" bkimage=\"file='skin print picture.png' fade='180'\" bordercolor=\"#FF333333\" "
      "bordersize=\"2\"/>"
      "<Probe height=\"30\" font=\"0\" text=\"安装目录 Korvac\"/>"
      "</VerticalLayout></Window>");
  window.Show();
  window.Pump(100);
  const int width = 200;
  const int height = 120;

  // The shown picture is copied from the window's own DC after painting has settled.
  Snapshot shown(width, height);
  {
    const korvac::WindowDc screen(window.GetHWND());
    ::BitBlt(shown.dc(), 0, 0, width, height, screen.get(), 0, 0, SRCCOPY);
  }

  // WM_PRINTCLIENT asks the window to paint its client area into printed's DC; PrintWindow with
  // PW_CLIENTONLY does the same through the platform into whole.
  Snapshot printed(width, height);
  ::SendMessageA(window.GetHWND(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(printed.dc()), PRF_CLIENT);
  Snapshot whole(width, height);
  ASSERT_TRUE(::PrintWindow(window.GetHWND(), whole.dc(), PW_CLIENTONLY));

  int differ_printed = 0;
  int differ_whole = 0;
  int text_pixels = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint32_t expected = shown.At(x, y);
      // Both printed pictures are compared with the shown one in the same pass.
      for (auto [snapshot, differ] : {std::pair{&printed, &differ_printed}, std::pair{&whole, &differ_whole}}) {
        const uint32_t got = snapshot->At(x, y);
        bool alike = true;
        // Red, green and blue may each differ by 1, allowing for different rounding in the two
        // blends.
        for (int shift : {0, 8, 16}) {
          alike = alike && std::abs(static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((expected >> shift) & 0xFF)) <= 1;
        }
        // Only the first five differing pixels of each picture are reported.
        if (!alike && ++*differ <= 5) {
          ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << got << " printed, " << expected << " shown";
        }
      }
      // Rows from y 70 on belong to the text probe, below the 30-pixel gradient and the 40-pixel
      // picture; a dark blue channel there counts as text.
      if (y >= 70 && (expected & 0xFF) < 0x80) ++text_pixels;
    }
  }
  EXPECT_EQ(differ_printed, 0);
  EXPECT_EQ(differ_whole, 0);
  EXPECT_GT(text_pixels, 30) << "the text was drawn";
  // The point (100,50) lies inside the picture control at y 30 to 70, so it must not show the
  // plain background colour.
  EXPECT_NE(shown.At(100, 50), 0xF0F4FAu) << "the picture was drawn";
}

}  // namespace
}  // namespace SkinUI
