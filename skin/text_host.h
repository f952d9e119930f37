#pragma once

#include <windows.h>
#include <richedit.h>
#include <textserv.h>

#include <memory>
#include <string>

#include "common/unique_handle.h"

namespace SkinUI {

// The first `length` UTF-16 units of `text`, never ending in half a
// surrogate pair.
std::wstring CutToLength(std::wstring text, LONG length);

// What the text services may ask of the control that shows them: its
// window, its text area and the host's timers, capture and focus.
class ITextHostOwner {
 public:
  virtual HWND GetTextWindow() = 0;
  virtual RECT GetTextRect() = 0;  // client coordinates
  virtual void InvalidateText(const RECT& rect) = 0;
  virtual bool SetTextTimer(UINT id, UINT elapse) = 0;
  virtual void KillTextTimer(UINT id) = 0;
  virtual void SetTextCapture(bool capture) = 0;
  virtual void SetTextFocus() = 0;

 protected:
  ~ITextHostOwner() = default;
};

// How a text host starts out; the rich edit's attributes fill it.
struct TextHostSettings {
  bool multiline = true;
  bool rich = true;
  bool readonly = false;
  bool password = false;
  bool want_return = true;  // multi-line fields take Enter
  DWORD scroll_bars = 0;    // WS_VSCROLL, WS_HSCROLL, ES_AUTOVSCROLL, ES_AUTOHSCROLL
  WORD align = PFA_LEFT;
  LONG max_length = 32767;  // characters (UTF-16 units)
  HFONT font = nullptr;
  COLORREF color = 0;
};

// The text host of a windowless rich edit: implements the system's
// text-host interface over the owner, loads "msftedit.dll" and creates the
// text services with "CreateTextServices". Reference counted as COM wants;
// the owner holds the first reference.
class CTxtWinHost : public ITextHost {
 public:
  // None when the library or the text services cannot be made.
  static CTxtWinHost* Create(ITextHostOwner* owner, const TextHostSettings& settings, const std::wstring& text);

  ITextServices* services() const { return services_.get(); }
  LRESULT Send(UINT message, WPARAM wparam = 0, LPARAM lparam = 0);
  // The whole text, paragraphs separated by '\r'.
  std::wstring GetText() const;
  void SetText(const std::wstring& text);
  void Draw(HDC dc, const RECT& paint, bool active);

  // Characters arrive in an ANSI window as bytes of the ANSI code page: a
  // double-byte character as a lead byte and then a trail byte (or both in
  // one message); the text services take UTF-16. Gives the character to
  // send, or 0 while the lead byte waits for its trail.
  wchar_t AnsiCharToWide(WPARAM wparam);

  bool IsCaptured() const { return captured_; }
  void SetMaxLength(LONG length);
  LONG GetMaxLength() const { return max_length_; }
  void SetFont(HFONT font);
  void SetColor(COLORREF color);
  void SetAlign(WORD align);
  void SetReadOnly(bool readonly);
  // Tells the text services that the text area moved or changed size.
  void UpdateTextRect();
  void Activate();

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  // ITextHost
  HDC TxGetDC() override;
  INT TxReleaseDC(HDC dc) override;
  WINBOOL TxShowScrollBar(INT bar, WINBOOL show) override;
  WINBOOL TxEnableScrollBar(INT flags, INT arrows) override;
  WINBOOL TxSetScrollRange(INT bar, LONG min, INT max, WINBOOL redraw) override;
  WINBOOL TxSetScrollPos(INT bar, INT pos, WINBOOL redraw) override;
  void TxInvalidateRect(LPCRECT rect, WINBOOL mode) override;
  void TxViewChange(WINBOOL update) override;
  WINBOOL TxCreateCaret(HBITMAP bitmap, INT width, INT height) override;
  WINBOOL TxShowCaret(WINBOOL show) override;
  WINBOOL TxSetCaretPos(INT x, INT y) override;
  WINBOOL TxSetTimer(UINT id, UINT timeout) override;
  void TxKillTimer(UINT id) override;
  void TxScrollWindowEx(INT dx, INT dy, LPCRECT scroll, LPCRECT clip, HRGN update_region, LPRECT update,
                        UINT flags) override;
  void TxSetCapture(WINBOOL capture) override;
  void TxSetFocus() override;
  void TxSetCursor(HCURSOR cursor, WINBOOL text) override;
  WINBOOL TxScreenToClient(LPPOINT point) override;
  WINBOOL TxClientToScreen(LPPOINT point) override;
  HRESULT TxActivate(LONG* old_state) override;
  HRESULT TxDeactivate(LONG new_state) override;
  HRESULT TxGetClientRect(LPRECT rect) override;
  HRESULT TxGetViewInset(LPRECT rect) override;
  HRESULT TxGetCharFormat(const CHARFORMATW** format) override;
  HRESULT TxGetParaFormat(const PARAFORMAT** format) override;
  COLORREF TxGetSysColor(int index) override;
  HRESULT TxGetBackStyle(TXTBACKSTYLE* style) override;
  HRESULT TxGetMaxLength(DWORD* length) override;
  HRESULT TxGetScrollBars(DWORD* scroll_bars) override;
  HRESULT TxGetPasswordChar(TCHAR* ch) override;
  HRESULT TxGetAcceleratorPos(LONG* pos) override;
  HRESULT TxGetExtent(LPSIZEL extent) override;
  HRESULT OnTxCharFormatChange(const CHARFORMATW* format) override;
  HRESULT OnTxParaFormatChange(const PARAFORMAT* format) override;
  HRESULT TxGetPropertyBits(DWORD mask, DWORD* bits) override;
  HRESULT TxNotify(DWORD code, void* data) override;
  HIMC TxImmGetContext() override;
  void TxImmReleaseContext(HIMC context) override;
  HRESULT TxGetSelectionBarWidth(LONG* width) override;

 private:
  CTxtWinHost(ITextHostOwner* owner, const TextHostSettings& settings);
  virtual ~CTxtWinHost();
  bool Init(const std::wstring& text);
  void FillCharFormat(HFONT font, COLORREF color);
  void ChangeBits(DWORD mask, DWORD bits);

  struct ReleaseServices {
    void operator()(ITextServices* services) const { services->Release(); }
  };

  ULONG references_ = 1;
  ITextHostOwner* owner_;
  korvac::UniqueModule library_;
  // Declared after the library: released before it is freed.
  std::unique_ptr<ITextServices, ReleaseServices> services_;
  DWORD property_bits_ = 0;
  DWORD scroll_bars_ = 0;
  LONG max_length_;
  CHARFORMAT2W char_format_{};
  PARAFORMAT2 para_format_{};
  bool captured_ = false;
  BYTE lead_byte_ = 0;
};

}  // namespace SkinUI
