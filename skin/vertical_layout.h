#pragma once

#include "skin/container.h"

namespace SkinUI {

// Stacks its children vertically: fixed children get their size, the
// adjustable ones (size 0) share what is left, the last of them taking the
// rounding remainder.
class CVerticalLayoutUI : public CContainerUI {
 public:
  const char* GetClass() const override { return "VerticalLayoutUI"; }
  void* GetInterface(const char* name) override;
  UINT GetControlFlags() const override;

  void SetPos(RECT rect) override;
  void DoEvent(InputEventUI& event) override;
  void SetAttribute(const char* name, const char* value) override;
  void DoPostPaint(HDC dc, const RECT& paint) override;

  // The width of the draggable separator; stored only, no skin uses it.
  int GetSepSize() const { return sep_size_; }
  bool IsSepImmMode() const { return sep_immediate_; }

 private:
  int sep_size_ = 0;
  bool sep_immediate_ = false;
};

}  // namespace SkinUI
