/*
 * Drives the mouse and keyboard through SendInput, one event at a time with a pause after each,
 * and reads the clipboard and the screen back. MoveMouseTo turns client points into the absolute
 * coordinates SendInput takes, and ClickWith builds on it. The clipboard helpers open the
 * clipboard through OpenedClipboard, and WriteClipboardText hands its memory over only once
 * SetClipboardData succeeds. SavePicture copies the screen under the window's rectangle, so a
 * window lying over it is captured too.
 */
#include "real_input.h"

#include <chrono>
#include <cwchar>
#include <thread>

#include "common/unique_handle.h"
#include "skin/gdi_handles.h"

namespace korvac_test {
namespace {

void Send(INPUT input) {
  SendInput(1, &input, sizeof(input));
  // The receiving thread sees each event before the next, as with a hand.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
}

INPUT Key(WORD vk, bool up) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = vk;
  // The scan code goes along with the virtual key, for receivers that read it from the key
  // message.
  input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
  input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  // These keys sit in the keyboard's separate block; without the extended flag they would arrive
  // as their numeric keypad twins.
  if (vk == VK_INSERT || vk == VK_DELETE || vk == VK_APPS || vk == VK_LEFT || vk == VK_RIGHT ||
      vk == VK_UP || vk == VK_DOWN)
    input.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
  return input;
}

INPUT Mouse(DWORD flags) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = flags;
  return input;
}

class OpenedClipboard {
 public:
  OpenedClipboard() {
    // Another process may hold the clipboard; up to 50 tries, 20 ms apart, wait about one second
    // for it.
    for (int attempt = 0; attempt < 50 && !open_; ++attempt) {
      open_ = OpenClipboard(nullptr) != FALSE;
      if (!open_) Sleep(20);
    }
  }
  ~OpenedClipboard() {
    if (open_) CloseClipboard();
  }
  explicit operator bool() const { return open_; }

 private:
  bool open_ = false;
};

struct GlobalMemTraits {
  using Type = HGLOBAL;
  static Type Empty() { return nullptr; }
  static void Close(Type m) { ::GlobalFree(m); }
};

}  // namespace

void MoveMouseTo(HWND window, int x, int y) {
  POINT at = {x, y};
  ClientToScreen(window, &at);
  INPUT input = Mouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE);
  // SendInput maps 0 to 65535 onto the primary screen; the added unit keeps the conversion back to
  // pixels from falling onto the pixel before. For x = 512 on a 1024-pixel screen this sends 32768
  // + 1.
  input.mi.dx = MulDiv(at.x, 65536, GetSystemMetrics(SM_CXSCREEN)) + 1;
  input.mi.dy = MulDiv(at.y, 65536, GetSystemMetrics(SM_CYSCREEN)) + 1;
  Send(input);
}

void ClickWith(int button, HWND window, int x, int y) {
  MoveMouseTo(window, x, y);
  const bool right = button == VK_RBUTTON;
  Send(Mouse(right ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN));
  Send(Mouse(right ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP));
}

void PressKey(WORD key, const std::vector<WORD>& held) {
  for (WORD h : held) Send(Key(h, false));
  Send(Key(key, false));
  Send(Key(key, true));
  for (auto h = held.rbegin(); h != held.rend(); ++h) Send(Key(*h, true));
}

void BringToFront(HWND window) {
  SetForegroundWindow(window);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

std::optional<std::wstring> ReadClipboardText() {
  OpenedClipboard clipboard;
  if (!clipboard) return std::nullopt;
  HANDLE data = GetClipboardData(CF_UNICODETEXT);
  if (!data) return std::nullopt;
  const wchar_t* chars = static_cast<const wchar_t*>(GlobalLock(data));
  if (!chars) return std::nullopt;
  // wcsnlen stops at the block's size, so text with no terminator ends at the block's end.
  std::wstring text(chars, wcsnlen(chars, GlobalSize(data) / sizeof(wchar_t)));
  GlobalUnlock(data);
  return text;
}

bool WriteClipboardText(const std::wstring& text) {
  // Room for the terminator too; the traits free the block on every early return.
  korvac::UniqueResource<GlobalMemTraits> memory(GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t)));
  void* chars = memory ? GlobalLock(memory.get()) : nullptr;
  if (!chars) return false;
  std::wmemcpy(static_cast<wchar_t*>(chars), text.c_str(), text.size() + 1);
  GlobalUnlock(memory.get());
  OpenedClipboard clipboard;
  if (!clipboard || !EmptyClipboard() || !SetClipboardData(CF_UNICODETEXT, memory.get()))
    return false;
  memory.release();  // the clipboard owns it now
  return true;
}

void SavePicture(HWND window, const std::wstring& path) {
  RECT r{};
  GetWindowRect(window, &r);
  const int w = r.right - r.left, h = r.bottom - r.top;
  HDC screen = GetDC(nullptr);
  SkinUI::UniqueMemoryDc dc(CreateCompatibleDC(screen));
  BITMAPINFO info{};
  // A positive height makes the section bottom-up, the row order a BMP file stores, so the bits
  // are written as they are.
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  SkinUI::UniqueGdiObject bitmap(CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  {
    // The bitmap stays selected only for the copy; leaving the block puts the old one back.
    SkinUI::ScopedSelect select(dc.get(), bitmap.get());
    BitBlt(dc.get(), 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
  }
  ReleaseDC(nullptr, screen);
  if (!bits) return;
  // Each 24-bit row is padded to a multiple of four bytes: 801 pixels take 2403 bytes, rounded up
  // to 2404.
  const DWORD size = static_cast<DWORD>(((w * 3 + 3) & ~3) * h);
  BITMAPFILEHEADER file{};
  // "BM" read as a little-endian number.
  file.bfType = 0x4D42;
  file.bfOffBits = sizeof(file) + sizeof(BITMAPINFOHEADER);
  file.bfSize = file.bfOffBits + size;
  korvac::UniqueFileHandle out(
      CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  if (!out) return;
  DWORD written = 0;
  WriteFile(out.get(), &file, sizeof(file), &written, nullptr);
  WriteFile(out.get(), &info.bmiHeader, sizeof(BITMAPINFOHEADER), &written, nullptr);
  WriteFile(out.get(), bits, size, &written, nullptr);
}

}  // namespace korvac_test
