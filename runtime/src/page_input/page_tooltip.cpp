#include "page_input/page_tooltip.h"

#include <commctrl.h>

namespace korvac::runtime {
namespace {

constexpr int kMaxWidth = 400;  // pixels, beyond which lines wrap

TTTOOLINFOW ToolOf(HWND owner) {
  // The version 2 size works with every common controls version.
  TTTOOLINFOW tool = {};
  tool.cbSize = TTTOOLINFOW_V2_SIZE;
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = owner;
  tool.uId = reinterpret_cast<UINT_PTR>(owner);
  return tool;
}

}  // namespace

PageTooltip::~PageTooltip() { Destroy(); }

void PageTooltip::Destroy() {
  // An owned window goes with its owner; then only the handle is forgotten,
  // before the system can give it to another window.
  if (tip_ && IsWindow(tip_)) DestroyWindow(tip_);
  tip_ = nullptr;
  owner_ = nullptr;
}

bool PageTooltip::Create(HWND owner) {
  if (tip_) return true;
  INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
  // No prefix: an "&" of a title is shown, not taken as a mnemonic.
  tip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                         WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                         CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr, nullptr, nullptr);
  if (!tip_) return false;
  owner_ = owner;
  TTTOOLINFOW tool = ToolOf(owner);
  tool.lpszText = const_cast<wchar_t*>(L"");
  SendMessageW(tip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  SendMessageW(tip_, TTM_SETMAXTIPWIDTH, 0, kMaxWidth);
  return true;
}

void PageTooltip::SetText(const std::wstring& text) {
  if (!tip_ || text == text_) return;
  text_ = text;
  // Whatever showed belongs to what the mouse left.
  SendMessageW(tip_, TTM_POP, 0, 0);
  TTTOOLINFOW tool = ToolOf(owner_);
  tool.lpszText = const_cast<wchar_t*>(text_.c_str());
  SendMessageW(tip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
  if (text_.empty()) return;
  // The title arrives just after the mouse moved: the delay starts again
  // from here, as if the mouse had moved now.
  POINT at;
  GetCursorPos(&at);
  POINT client = at;
  ScreenToClient(owner_, &client);
  MSG move = {owner_, WM_MOUSEMOVE, 0, MAKELPARAM(client.x, client.y), static_cast<DWORD>(GetMessageTime()), at};
  SendMessageW(tip_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&move));
}

void PageTooltip::Hide() {
  if (tip_) SendMessageW(tip_, TTM_POP, 0, 0);
}

}  // namespace korvac::runtime
