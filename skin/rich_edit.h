#pragma once

#include <cstdint>
#include <string>

#include "skin/container.h"
#include "skin/text_host.h"

namespace SkinUI {

// An editable text field drawn by the system's windowless text services
// (through CTxtWinHost) into the skin host's window. It sees the window's
// messages first as a message filter: mouse messages over its text area,
// keys and characters while it has the focus. Sends "return" for Enter
// when it does not take Enter itself.
class CRichEditUI : public CContainerUI, public IMessageFilterUI, private ITextHostOwner {
 public:
  CRichEditUI();
  ~CRichEditUI() override;

  const char* GetClass() const override { return "RichEditUI"; }
  void* GetInterface(const char* name) override;
  UINT GetControlFlags() const override;

  std::string GetText() const override;
  void SetText(const char* text) override;
  void SetEnabled(bool enabled = true) override;
  void SetPos(RECT rect) override;
  void DoInit() override;
  void DoEvent(InputEventUI& event) override;
  void DoPaint(HDC dc, const RECT& paint) override;
  void SetAttribute(const char* name, const char* value) override;
  LRESULT MessageHandler(UINT message, WPARAM wparam, LPARAM lparam, bool& handled) override;

  bool IsWantTab() const { return want_tab_; }
  void SetWantTab(bool want) { want_tab_ = want; }
  bool IsWantReturn() const { return want_return_; }
  void SetWantReturn(bool want) { want_return_ = want; }
  bool IsWantCtrlReturn() const { return want_ctrl_return_; }
  void SetWantCtrlReturn(bool want) { want_ctrl_return_ = want; }
  bool IsReadOnly() const { return settings_.readonly; }
  void SetReadOnly(bool readonly);
  int GetFont() const { return font_; }
  void SetFont(int index);
  uint32_t GetTextColor() const { return text_color_; }
  void SetTextColor(uint32_t color);
  // Characters (UTF-16 units) the text may hold.
  LONG GetLimitText() const { return settings_.max_length; }
  void SetLimitText(LONG length);
  bool HasTextHost() const { return host_text_ != nullptr; }
  LRESULT SendTextMessage(UINT message, WPARAM wparam = 0, LPARAM lparam = 0);

 private:
  // ITextHostOwner
  HWND GetTextWindow() override;
  RECT GetTextRect() override;
  void InvalidateText(const RECT& rect) override;
  bool SetTextTimer(UINT id, UINT elapse) override;
  void KillTextTimer(UINT id) override;
  void SetTextCapture(bool capture) override;
  void SetTextFocus() override;

  // `text` cut to the limit at a character boundary.
  std::string CutToLimit(const char* text) const;
  bool TakesMouse(UINT message, WPARAM wparam, LPARAM lparam);

  struct ReleaseHost {
    void operator()(CTxtWinHost* host) const { host->Release(); }
  };
  std::unique_ptr<CTxtWinHost, ReleaseHost> host_text_;
  TextHostSettings settings_;
  bool want_tab_ = true;
  bool want_return_ = true;
  bool want_ctrl_return_ = true;
  int font_ = -1;
  uint32_t text_color_ = 0;
  bool initialised_ = false;
  bool filtering_ = false;  // registered as the host's message filter
  bool swallow_return_char_ = false;
};

}  // namespace SkinUI
