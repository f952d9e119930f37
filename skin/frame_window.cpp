/*
 * Serves HandleFrameMessage for a captionless skinned window, answering from the host's corner
 * size, caption rectangle and control lookup and from the monitor the window is on. Sizing
 * messages are adjusted and passed on, non-client sizing and painting are swallowed, and hit tests
 * make the caption area drag the window.
 */
#include "skin/frame_window.h"

#include <cstring>

#include "common/gdi_handles.h"
#include "skin/control.h"
#include "skin/skin_host.h"

namespace SkinUI {
namespace {

void CutToRoundCorners(CSkinHostUI& host, HWND window) {
  const SIZE corner = host.GetRoundCorner();
  // A zero corner means square corners and no region. A minimised window is left as it is.
  if (IsIconic(window) || (corner.cx == 0 && corner.cy == 0)) return;
  RECT rect{};
  GetWindowRect(window, &rect);
  // SetWindowRgn takes window coordinates, so the rectangle is moved to start at 0,0.
  OffsetRect(&rect, -rect.left, -rect.top);
  // The region's right and bottom edges are exclusive.
  korvac::UniqueGdiObject region(CreateRoundRectRgn(rect.left, rect.top, rect.right + 1,
                                                    rect.bottom + 1, corner.cx, corner.cy));
  // The window owns the region once it took it.
  if (region && SetWindowRgn(window, static_cast<HRGN>(region.get()), TRUE)) region.release();
}

void FillWorkArea(HWND window, MINMAXINFO* info) {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  if (!GetMonitorInfoA(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor)) return;
  const RECT& work = monitor.rcWork;
  const RECT& whole = monitor.rcMonitor;
  // The values are relative to the monitor's origin. For example, a 1920x1080 monitor at 0,0 with
  // a 40-pixel bar at the bottom gives position 0,0 and size 1920x1040.
  info->ptMaxPosition.x = work.left - whole.left;
  info->ptMaxPosition.y = work.top - whole.top;
  info->ptMaxSize.x = work.right - whole.left;
  info->ptMaxSize.y = work.bottom - whole.top;
}

LRESULT HitTest(CSkinHostUI& host, HWND window, LPARAM lparam) {
  // Going through short keeps negative screen coordinates on monitors left of or above the primary
  // one.
  POINT point{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
  ScreenToClient(window, &point);
  RECT client{};
  GetClientRect(window, &client);
  const RECT caption = host.GetCaptionRect();
  // The caption's left and right are insets from the client edges, while its top and bottom are
  // plain offsets.
  const bool in_caption = point.x >= client.left + caption.left &&
                          point.x < client.right - caption.right && point.y >= caption.top &&
                          point.y < caption.bottom;
  if (!in_caption) return HTCLIENT;
  const CControlUI* control = host.FindControl(point);
  if (control == nullptr) return HTCLIENT;
  // Controls of these classes keep the click instead of starting a drag.
  static const char* const kClickable[] = {"ButtonUI", "OptionUI", "TextUI"};
  for (const char* name : kClickable) {
    if (std::strcmp(control->GetClass(), name) == 0) return HTCLIENT;
  }
  return HTCAPTION;
}

}  // namespace

bool HandleFrameMessage(CSkinHostUI& host, HWND window, UINT message, WPARAM wparam,
                        LPARAM lparam, LRESULT& result) {
  switch (message) {
    case WM_SIZE:
      CutToRoundCorners(host, window);
      return false;
    case WM_GETMINMAXINFO:
      FillWorkArea(window, reinterpret_cast<MINMAXINFO*>(lparam));
      return false;
    case WM_NCCALCSIZE:
    case WM_NCPAINT:
      result = 0;
      return true;
    case WM_NCHITTEST:
      result = HitTest(host, window, lparam);
      return true;
    case WM_NCACTIVATE:
      if (IsIconic(window)) return false;
      // No frame to repaint: answer as if it had been drawn.
      result = wparam == 0 ? TRUE : FALSE;
      return true;
    default:
      return false;
  }
}

}  // namespace SkinUI
