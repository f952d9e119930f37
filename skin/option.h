#pragma once

#include <cstdint>
#include <string>

#include "skin/button.h"

namespace SkinUI {

// A button that stays selected. Outside a group a click toggles it; in a
// group (named by `group`, kept by the skin host) a click selects it and
// deselects the others. Sends "click", then "selectchanged".
class COptionUI : public CButtonUI {
 public:
  ~COptionUI() override;

  const char* GetClass() const override { return "OptionUI"; }
  void* GetInterface(const char* name) override;
  bool Activate() override;
  void SetManager(CSkinHostUI* host, CControlUI* parent, bool init = true) override;
  void SetEnabled(bool enabled = true) override;
  void SetAttribute(const char* name, const char* value) override;
  void PaintStatusImage(HDC dc) override;
  void PaintText(HDC dc) override;

  virtual void Selected(bool selected);
  bool IsSelected() const { return selected_; }
  const std::string& GetGroup() const { return group_; }
  void SetGroup(const char* group);

 protected:
  bool selected_ = false;
  std::string group_;
  // The host whose option group holds this option: set when the option is
  // bound to a host for good (not by the builder's temporary binding), so
  // that no host keeps it after it is gone.
  CSkinHostUI* grouped_host_ = nullptr;
  uint32_t selected_bk_color_ = 0;
  uint32_t selected_text_color_ = 0;
  std::string selected_image_;
  std::string selected_hot_image_;
  std::string option_fore_image_;
};

// An option under another class name, which skins use for check boxes.
class CCheckBoxUI : public COptionUI {
 public:
  const char* GetClass() const override { return "CheckBoxUI"; }
};

}  // namespace SkinUI
