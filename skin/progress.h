#pragma once

#include <string>

#include "skin/label.h"

namespace SkinUI {

// A progress bar: the fore picture is drawn over the part of the control
// that the value fills, stretched to it or cut from the picture unscaled.
class CProgressUI : public CLabelUI {
 public:
  CProgressUI();

  const char* GetClass() const override { return "ProgressUI"; }
  void* GetInterface(const char* name) override;
  void SetAttribute(const char* name, const char* value) override;
  void PaintStatusImage(HDC dc) override;

  bool IsHorizontal() const { return horizontal_; }
  void SetHorizontal(bool horizontal);
  bool IsStretchForeImage() const { return stretch_fore_; }
  void SetStretchForeImage(bool stretch);
  int GetMinValue() const { return min_; }
  void SetMinValue(int value);
  int GetMaxValue() const { return max_; }
  void SetMaxValue(int value);
  int GetValue() const { return value_; }
  void SetValue(int value);

 private:
  bool horizontal_ = true;
  bool stretch_fore_ = true;
  int min_ = 0;
  int max_ = 100;
  int value_ = 0;
  std::string modifier_;
};

}  // namespace SkinUI
