#pragma once

#include <memory>

#include "skin/button.h"
#include "skin/gif_handler.h"

namespace SkinUI {

// A button that shows an animated GIF instead of its state pictures,
// stepping through the frames on control timer 15 at each frame's delay.
// Windows make it through their builder callback for the tag "ButtonGif".
class CButtonGifUI : public CButtonUI {
 public:
  static constexpr UINT kTimerId = 15;

  ~CButtonGifUI() override;

  const char* GetClass() const override { return "ButtonGifUI"; }
  void* GetInterface(const char* name) override;
  void SetVisible(bool visible = true) override;
  void DoEvent(InputEventUI& event) override;
  void SetAttribute(const char* name, const char* value) override;
  void PaintStatusImage(HDC dc) override;

  // Loads the animation that a NormalGifFile value names, replacing the
  // current one.
  void SetNormalGifFile(const char* value);
  const CGifHandler* GetGifHandler() const { return gif_.get(); }

 private:
  bool advance_ = false;
  std::unique_ptr<CGifHandler> gif_;
  int last_delay_ = 0;
};

}  // namespace SkinUI
