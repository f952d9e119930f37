#pragma once

#include <cstdint>
#include <string>

#include "skin/label.h"

namespace SkinUI {

// Button state bits.
enum ButtonState : UINT {
  kStateFocused = 0x01,
  kStateSelected = 0x02,
  kStateDisabled = 0x04,
  kStateHot = 0x08,
  kStatePushed = 0x10,
  kStateCaptured = 0x40,
};

// A push button: state images for normal, hot, pushed, focused and
// disabled, text colours per state, and "click" on a full click inside it
// or on Space or Enter while it has the focus.
class CButtonUI : public CLabelUI {
 public:
  CButtonUI();

  const char* GetClass() const override { return "ButtonUI"; }
  void* GetInterface(const char* name) override;
  UINT GetControlFlags() const override;
  bool Activate() override;
  void SetEnabled(bool enabled = true) override;
  void DoEvent(InputEventUI& event) override;
  void SetAttribute(const char* name, const char* value) override;
  SIZE EstimateSize(SIZE available) override;
  void PaintStatusImage(HDC dc) override;
  void PaintText(HDC dc) override;

  UINT GetState() const { return state_; }
  void SetNormalImage(const char* image);
  void SetHotImage(const char* image);
  void SetPushedImage(const char* image);
  void SetFocusedImage(const char* image);
  void SetDisabledImage(const char* image);

 protected:
  // Draws `image` and clears it when it cannot be drawn at all.
  void DrawStateImage(HDC dc, std::string& image);
  // The text colour for the current state, 0xAARRGGBB.
  uint32_t StateTextColor() const;
  void PaintButtonText(HDC dc, uint32_t color);

  UINT state_ = 0;
  uint32_t hot_bk_color_ = 0;
  uint32_t hot_text_color_ = 0;
  uint32_t pushed_text_color_ = 0;
  uint32_t focused_text_color_ = 0;
  std::string normal_image_;
  std::string hot_image_;
  std::string hot_fore_image_;
  std::string pushed_image_;
  std::string pushed_fore_image_;
  std::string focused_image_;
  std::string disabled_image_;
};

}  // namespace SkinUI
