/*
 * Hosts a windowless rich edit. The constructor turns the settings into property bits and into
 * character and paragraph formats. Create and Init then load msftedit.dll, create the text
 * services with this object as their host and give them the first text, and the owner calls
 * Activate with its text rectangle. After that the owner drives the services through Send and
 * Draw, and the ITextHost methods answer the services' callbacks, mostly by forwarding to the
 * owner's window, rectangle, timers, capture and focus. The setters change the stored formats or
 * bits and tell the services through OnTxPropertyBitsChange.
 */
#include "skin/text_host.h"

#include <imm.h>

#include <algorithm>
#include <cstring>

#include "common/gdi_handles.h"
#include "common/text.h"

namespace SkinUI {

namespace {

// The interface id of the text services as the library exports it; the
// value the platform has always used when it does not.
const IID kTextServicesId = {0x8d33f740, 0xcf58, 0x11ce, {0xa8, 0x9d, 0x00, 0xaa, 0x00, 0x6c, 0xad, 0xc5}};

// Converts a pixel height to twips (1440 per inch) at the window's vertical resolution, or at 96
// dots per inch when no device context can be had: 16 pixels at 96 give 16 * 1440 / 96 = 240
// twips.
LONG TwipsFromPixels(LONG pixels, HWND window) {
  const korvac::WindowDc dc(window);
  const LONG per_inch = dc ? ::GetDeviceCaps(dc.get(), LOGPIXELSY) : 96;
  return ::MulDiv(pixels, 1440, per_inch);
}

}  // namespace

CTxtWinHost::CTxtWinHost(ITextHostOwner* owner, const TextHostSettings& settings)
    : owner_(owner), scroll_bars_(settings.scroll_bars), max_length_(settings.max_length) {
  // The bits are collected before Init hands this host to CreateTextServices, so they are in place
  // when the services ask for them through TxGetPropertyBits.
  if (settings.rich) property_bits_ |= TXTBIT_RICHTEXT;
  if (settings.multiline) property_bits_ |= TXTBIT_MULTILINE;
  if (settings.readonly) property_bits_ |= TXTBIT_READONLY;
  if (settings.password) property_bits_ |= TXTBIT_USEPASSWORD;
  // Multi-line text wraps unless it scrolls sideways.
  if (settings.multiline && !(scroll_bars_ & (WS_HSCROLL | ES_AUTOHSCROLL))) property_bits_ |= TXTBIT_WORDWRAP;
  // Needs owner_ already set, since the font height is measured on the owner's window.
  FillCharFormat(settings.font, settings.color);
  para_format_.cbSize = sizeof(para_format_);
  para_format_.dwMask = PFM_ALL;
  para_format_.wAlignment = settings.align;
  // One tab stop, so only rgxTabs[0] is read.
  para_format_.cTabCount = 1;
  para_format_.rgxTabs[0] = 720;  // half an inch, in twips
}

CTxtWinHost::~CTxtWinHost() {
  // Deactivates the services while they are still alive; services_ itself is released after this
  // body runs.
  if (services_) services_->OnTxInPlaceDeactivate();
}

CTxtWinHost* CTxtWinHost::Create(ITextHostOwner* owner, const TextHostSettings& settings,
                                 const std::wstring& text) {
  // The new host starts with one reference, so the Release on failure deletes it and the caller
  // gets nothing to free.
  auto* host = new CTxtWinHost(owner, settings);
  if (!host->Init(text)) {
    host->Release();
    return nullptr;
  }
  return host;
}

bool CTxtWinHost::Init(const std::wstring& text) {
  library_.reset(::LoadLibraryA("msftedit.dll"));
  if (!library_) return false;
  // Without the CreateTextServices export nothing can be made; a missing interface id export falls
  // back to kTextServicesId instead.
  auto create = reinterpret_cast<PCreateTextServices>(
      reinterpret_cast<void*>(::GetProcAddress(library_.get(), "CreateTextServices")));
  auto exported_id = reinterpret_cast<const IID*>(
      reinterpret_cast<void*>(::GetProcAddress(library_.get(), "IID_ITextServices")));
  if (!create) return false;
  IUnknown* unknown = nullptr;
  // The services are created with no outer object and with this host; the returned IUnknown is
  // used only to ask for ITextServices.
  if (FAILED(create(nullptr, this, &unknown)) || !unknown) return false;
  void* services = nullptr;
  HRESULT hr = unknown->QueryInterface(exported_id ? *exported_id : kTextServicesId, &services);
  // The reference from QueryInterface is the one services_ keeps, so the IUnknown's own reference
  // is dropped here.
  unknown->Release();
  if (FAILED(hr) || !services) return false;
  services_.reset(static_cast<ITextServices*>(services));
  // The first text is cut to the limit as SetText cuts it; then every language option flag is
  // cleared and the limit is applied to later edits.
  services_->TxSetText(CutToLength(text, max_length_).c_str());
  Send(EM_SETLANGOPTIONS, 0, 0);
  Send(EM_EXLIMITTEXT, 0, max_length_);
  return true;
}

void CTxtWinHost::Activate() {
  // Must follow a successful Create before the services draw or take input.
  RECT rect = owner_->GetTextRect();
  services_->OnTxInPlaceActivate(&rect);
}

LRESULT CTxtWinHost::Send(UINT message, WPARAM wparam, LPARAM lparam) {
  // Messages the services give no result for come back as 0; the HRESULT of TxSendMessage is not
  // looked at.
  LRESULT result = 0;
  services_->TxSendMessage(message, wparam, lparam, &result);
  return result;
}

std::wstring CTxtWinHost::GetText() const {
  BSTR text = nullptr;
  std::wstring result;
  // SysStringLen keeps the whole BSTR, embedded nulls included; a failed call or a null BSTR gives
  // an empty string, and freeing a null BSTR does nothing.
  if (SUCCEEDED(services_->TxGetText(&text)) && text) result.assign(text, ::SysStringLen(text));
  ::SysFreeString(text);
  return result;
}

std::wstring CutToLength(std::wstring text, LONG length) {
  // A negative length counts as 0. Example: the text a, U+D83D, U+DE00 with length 2 ends in a
  // high surrogate at index 1, so length drops to 1 and only a stays.
  if (length < 0) length = 0;
  if (text.size() <= static_cast<size_t>(length)) return text;
  // Never half of a surrogate pair.
  if (length > 0 && IS_HIGH_SURROGATE(text[length - 1])) --length;
  text.resize(length);
  return text;
}

void CTxtWinHost::SetText(const std::wstring& text) {
  // Replacing the selection does not keep to the limit in every version of
  // the text services, so the text is cut here.
  std::wstring cut = CutToLength(text, max_length_);
  // Selecting from 0 to -1 takes all the text, and FALSE keeps the replacement out of the undo
  // history.
  Send(EM_SETSEL, 0, -1);
  Send(EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(cut.c_str()));
}

void CTxtWinHost::Draw(HDC dc, const RECT& paint, bool active) {
  RECT text = owner_->GetTextRect();
  RECTL bounds{text.left, text.top, text.right, text.bottom};
  RECT update = paint;
  // The owner's text rectangle is the drawing bounds and the paint rectangle the part to update;
  // active picks the active view over the inactive one.
  services_->TxDraw(DVASPECT_CONTENT, 0, nullptr, nullptr, dc, nullptr, &bounds, nullptr, &update, nullptr, 0,
                    active ? TXTVIEW_ACTIVE : TXTVIEW_INACTIVE);
}

wchar_t CTxtWinHost::AnsiCharToWide(WPARAM wparam) {
  char bytes[2];
  size_t count = 0;
  // A value above 0xFF carries the lead byte in its high byte and the trail byte in its low byte;
  // any waiting lead byte is dropped.
  if (wparam > 0xFF) {  // both bytes of a double-byte character in one message
    bytes[count++] = static_cast<char>((wparam >> 8) & 0xFF);
    bytes[count++] = static_cast<char>(wparam & 0xFF);
    lead_byte_ = 0;
  } else if (lead_byte_) {
    bytes[count++] = static_cast<char>(lead_byte_);
    bytes[count++] = static_cast<char>(wparam);
    lead_byte_ = 0;
  } else if (::IsDBCSLeadByte(static_cast<BYTE>(wparam))) {
    lead_byte_ = static_cast<BYTE>(wparam);
    return 0;
  } else {
    bytes[count++] = static_cast<char>(wparam);
  }
  std::wstring wide = korvac::AnsiToWide(std::string_view(bytes, count));
  // Only the first UTF-16 unit of the conversion is returned; bytes that convert to nothing give
  // 0.
  return wide.empty() ? 0 : wide[0];
}

void CTxtWinHost::SetMaxLength(LONG length) {
  // The stored limit also cuts text in SetText and answers TxGetMaxLength.
  max_length_ = length;
  Send(EM_EXLIMITTEXT, 0, length);
}

void CTxtWinHost::FillCharFormat(HFONT font, COLORREF color) {
  LOGFONTA log{};
  ::GetObjectA(font ? font : ::GetStockObject(DEFAULT_GUI_FONT), sizeof(log), &log);
  char_format_ = CHARFORMAT2W{};
  char_format_.cbSize = sizeof(char_format_);
  char_format_.dwMask = CFM_SIZE | CFM_OFFSET | CFM_FACE | CFM_CHARSET | CFM_COLOR | CFM_BOLD | CFM_ITALIC |
                        CFM_UNDERLINE;
  // A negative lfHeight (character height) and a positive one (cell height) are both taken as the
  // size in pixels.
  char_format_.yHeight = TwipsFromPixels(log.lfHeight < 0 ? -log.lfHeight : log.lfHeight, owner_->GetTextWindow());
  char_format_.crTextColor = color;
  // Weights from FW_BOLD up count as bold; lighter weights are not kept.
  if (log.lfWeight >= FW_BOLD) char_format_.dwEffects |= CFE_BOLD;
  if (log.lfItalic) char_format_.dwEffects |= CFE_ITALIC;
  if (log.lfUnderline) char_format_.dwEffects |= CFE_UNDERLINE;
  char_format_.bCharSet = log.lfCharSet;
  char_format_.bPitchAndFamily = log.lfPitchAndFamily;
  std::wstring face = korvac::AnsiToWide(log.lfFaceName);
  // The face is cut to LF_FACESIZE - 1 units, and the copy includes the terminator, so szFaceName
  // always ends in a null.
  face.resize(std::min<size_t>(face.size(), LF_FACESIZE - 1));
  std::memcpy(char_format_.szFaceName, face.c_str(), (face.size() + 1) * sizeof(wchar_t));
}

void CTxtWinHost::SetFont(HFONT font) {
  // The colour is read first because FillCharFormat rebuilds char_format_ from scratch.
  COLORREF color = char_format_.crTextColor;
  FillCharFormat(font, color);
  // The services read the new format back through TxGetCharFormat; before Init there are no
  // services to tell.
  if (services_) services_->OnTxPropertyBitsChange(TXTBIT_CHARFORMATCHANGE, TXTBIT_CHARFORMATCHANGE);
}

void CTxtWinHost::SetColor(COLORREF color) {
  char_format_.crTextColor = color;
  if (services_) services_->OnTxPropertyBitsChange(TXTBIT_CHARFORMATCHANGE, TXTBIT_CHARFORMATCHANGE);
}

void CTxtWinHost::SetAlign(WORD align) {
  para_format_.wAlignment = align;
  if (services_) services_->OnTxPropertyBitsChange(TXTBIT_PARAFORMATCHANGE, TXTBIT_PARAFORMATCHANGE);
}

void CTxtWinHost::ChangeBits(DWORD mask, DWORD bits) {
  // Only bits inside mask change. With mask TXTBIT_READONLY and bits 0, read-only is cleared and
  // every other bit stays.
  property_bits_ = (property_bits_ & ~mask) | (bits & mask);
  if (services_) services_->OnTxPropertyBitsChange(mask, bits);
}

void CTxtWinHost::SetReadOnly(bool readonly) { ChangeBits(TXTBIT_READONLY, readonly ? TXTBIT_READONLY : 0); }

void CTxtWinHost::UpdateTextRect() {
  if (services_) services_->OnTxPropertyBitsChange(TXTBIT_CLIENTRECTCHANGE, TRUE);
}

// IUnknown

HRESULT CTxtWinHost::QueryInterface(REFIID iid, void** object) {
  // Only IUnknown is answered, and each hit adds a reference that the caller must release.
  if (iid == IID_IUnknown) {
    *object = static_cast<IUnknown*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG CTxtWinHost::AddRef() { return ++references_; }

ULONG CTxtWinHost::Release() {
  ULONG left = --references_;
  // The destructor is private, so the last Release is the only way a host is freed.
  if (left == 0) delete this;
  return left;
}

// ITextHost: the text services' view of the window goes through the owner.

HDC CTxtWinHost::TxGetDC() { return ::GetDC(owner_->GetTextWindow()); }
INT CTxtWinHost::TxReleaseDC(HDC dc) { return ::ReleaseDC(owner_->GetTextWindow(), dc); }

// The toolkit draws no scroll bars of the system's own.
WINBOOL CTxtWinHost::TxShowScrollBar(INT, WINBOOL) { return FALSE; }
// These scroll-bar calls all report failure, so no system scroll bar is shown, enabled or moved
// for the services.
WINBOOL CTxtWinHost::TxEnableScrollBar(INT, INT) { return FALSE; }
WINBOOL CTxtWinHost::TxSetScrollRange(INT, LONG, INT, WINBOOL) { return FALSE; }
WINBOOL CTxtWinHost::TxSetScrollPos(INT, INT, WINBOOL) { return FALSE; }

void CTxtWinHost::TxInvalidateRect(LPCRECT rect, WINBOOL) {
  RECT area = owner_->GetTextRect();
  RECT part;
  // A null rect means the whole text area. A given rect is cut to that area, and one that lies
  // outside it invalidates nothing.
  if (rect && !::IntersectRect(&part, rect, &area)) return;
  owner_->InvalidateText(rect ? part : area);
}

void CTxtWinHost::TxViewChange(WINBOOL) {}

WINBOOL CTxtWinHost::TxCreateCaret(HBITMAP bitmap, INT width, INT height) {
  return ::CreateCaret(owner_->GetTextWindow(), bitmap, width, height);
}
WINBOOL CTxtWinHost::TxShowCaret(WINBOOL show) {
  return show ? ::ShowCaret(owner_->GetTextWindow()) : ::HideCaret(owner_->GetTextWindow());
}
// Moves the caret that TxCreateCaret made on the owner's window.
WINBOOL CTxtWinHost::TxSetCaretPos(INT x, INT y) { return ::SetCaretPos(x, y); }

// The owner keeps the timers; the id is passed on unchanged.
WINBOOL CTxtWinHost::TxSetTimer(UINT id, UINT timeout) { return owner_->SetTextTimer(id, timeout); }
void CTxtWinHost::TxKillTimer(UINT id) { owner_->KillTextTimer(id); }

void CTxtWinHost::TxScrollWindowEx(INT, INT, LPCRECT, LPCRECT, HRGN, LPRECT, UINT) {
  // The control is repainted whole through the host's offscreen bitmap.
  owner_->InvalidateText(owner_->GetTextRect());
}

void CTxtWinHost::TxSetCapture(WINBOOL capture) {
  // captured_ backs IsCaptured for the owner.
  captured_ = capture;
  owner_->SetTextCapture(capture);
}

void CTxtWinHost::TxSetFocus() { owner_->SetTextFocus(); }
void CTxtWinHost::TxSetCursor(HCURSOR cursor, WINBOOL) { ::SetCursor(cursor); }

WINBOOL CTxtWinHost::TxScreenToClient(LPPOINT point) { return ::ScreenToClient(owner_->GetTextWindow(), point); }
WINBOOL CTxtWinHost::TxClientToScreen(LPPOINT point) { return ::ClientToScreen(owner_->GetTextWindow(), point); }

HRESULT CTxtWinHost::TxActivate(LONG* old_state) {
  // 0 is reported as the previous state and nothing is switched.
  if (old_state) *old_state = 0;
  return S_OK;
}
HRESULT CTxtWinHost::TxDeactivate(LONG) { return S_OK; }

HRESULT CTxtWinHost::TxGetClientRect(LPRECT rect) {
  *rect = owner_->GetTextRect();
  return S_OK;
}

HRESULT CTxtWinHost::TxGetViewInset(LPRECT rect) {
  *rect = RECT{};  // the owner's text rectangle already leaves out the inset
  return S_OK;
}

// CHARFORMAT2W begins with the fields of CHARFORMATW, and its cbSize tells the services that the
// structure is the larger one.
HRESULT CTxtWinHost::TxGetCharFormat(const CHARFORMATW** format) {
  *format = reinterpret_cast<const CHARFORMATW*>(&char_format_);
  return S_OK;
}

HRESULT CTxtWinHost::TxGetParaFormat(const PARAFORMAT** format) {
  *format = &para_format_;
  return S_OK;
}

COLORREF CTxtWinHost::TxGetSysColor(int index) { return ::GetSysColor(index); }

// Transparent: the services draw text over whatever the owner painted beneath.
HRESULT CTxtWinHost::TxGetBackStyle(TXTBACKSTYLE* style) {
  *style = TXTBACK_TRANSPARENT;
  return S_OK;
}

HRESULT CTxtWinHost::TxGetMaxLength(DWORD* length) {
  *length = static_cast<DWORD>(max_length_);
  return S_OK;
}

HRESULT CTxtWinHost::TxGetScrollBars(DWORD* scroll_bars) {
  *scroll_bars = scroll_bars_;
  return S_OK;
}

HRESULT CTxtWinHost::TxGetPasswordChar(TCHAR* ch) {
  // The text services hand in a wide character, whatever TCHAR is here.
  const wchar_t star = L'*';
  std::memcpy(ch, &star, sizeof(star));
  return S_OK;
}

// -1: no character is underlined as an accelerator.
HRESULT CTxtWinHost::TxGetAcceleratorPos(LONG* pos) {
  *pos = -1;
  return S_OK;
}

HRESULT CTxtWinHost::TxGetExtent(LPSIZEL) { return E_NOTIMPL; }
// Format changes coming from the services return failure; the stored formats change only through
// this class's setters.
HRESULT CTxtWinHost::OnTxCharFormatChange(const CHARFORMATW*) { return E_FAIL; }
HRESULT CTxtWinHost::OnTxParaFormatChange(const PARAFORMAT*) { return E_FAIL; }

// Answers with the stored bits inside mask, as the constructor and ChangeBits set them.
HRESULT CTxtWinHost::TxGetPropertyBits(DWORD mask, DWORD* bits) {
  *bits = property_bits_ & mask;
  return S_OK;
}

// Notifications are accepted and ignored.
HRESULT CTxtWinHost::TxNotify(DWORD, void*) { return S_OK; }

// The input method context belongs to the owner's window and is released on that same window.
HIMC CTxtWinHost::TxImmGetContext() { return ::ImmGetContext(owner_->GetTextWindow()); }
void CTxtWinHost::TxImmReleaseContext(HIMC context) { ::ImmReleaseContext(owner_->GetTextWindow(), context); }

HRESULT CTxtWinHost::TxGetSelectionBarWidth(LONG* width) {
  *width = 0;
  return S_OK;
}

}  // namespace SkinUI
