/*
 * Implements an option button that holds a selected state. When it has a group name, it registers
 * with its skin host, so that selecting one member deselects the rest. grouped_host_ records which
 * host holds that registration. SetManager, SetGroup and the destructor keep it in step, so the
 * host's group drops the option when the option moves, is renamed or is destroyed. Selection shows
 * in the kStateSelected bit and decides which pictures and text colour the paint methods use.
 */
#include "skin/option.h"

#include <cstring>
#include <vector>

#include "skin/markup_values.h"
#include "skin/render.h"
#include "skin/skin_host.h"

namespace SkinUI {

COptionUI::~COptionUI() {
  if (grouped_host_ != nullptr) grouped_host_->RemoveOptionGroup(group_.c_str(), this);
}

void* COptionUI::GetInterface(const char* name) {
  if (std::strcmp(name, "Option") == 0) return this;
  return CButtonUI::GetInterface(name);
}

void COptionUI::SetManager(CSkinHostUI* host, CControlUI* parent, bool init) {
  // When the option moves to another host, the old host's group must drop it before the base class
  // rebinds it.
  if (grouped_host_ != nullptr && grouped_host_ != host) {
    grouped_host_->RemoveOptionGroup(group_.c_str(), this);
    grouped_host_ = nullptr;
  }
  CButtonUI::SetManager(host, parent, init);
  // Only a binding with init registers the option; a group named earlier by SetGroup, before any
  // host, is taken up here.
  if (init && !group_.empty() && host_ != nullptr) {
    host_->AddOptionGroup(group_.c_str(), this);
    grouped_host_ = host_;
  }
}

void COptionUI::SetGroup(const char* group) {
  if (group_ == group) return;
  // Removal goes by the old name, so it must come before group_ is replaced.
  if (grouped_host_ != nullptr) grouped_host_->RemoveOptionGroup(group_.c_str(), this);
  group_ = group;
  if (grouped_host_ != nullptr) {
    // An emptied group leaves the option unregistered and ungrouped.
    if (group_.empty()) {
      grouped_host_ = nullptr;
    } else {
      grouped_host_->AddOptionGroup(group_.c_str(), this);
    }
  }
}

void COptionUI::Selected(bool selected) {
  if (selected_ == selected) return;
  selected_ = selected;
  if (selected_) {
    state_ |= kStateSelected;
  } else {
    state_ &= ~kStateSelected;
  }
  if (host_ != nullptr) {
    // An ungrouped option notifies on both selecting and deselecting. A grouped one notifies only
    // on becoming selected, so the peers it deselects send nothing.
    if (group_.empty()) {
      host_->SendNotify(this, "selectchanged");
    } else if (selected_) {
      if (const std::vector<CControlUI*>* group = host_->GetOptionGroup(group_.c_str())) {
        // A copy: deselecting runs listeners that may change the group.
        for (CControlUI* control : std::vector<CControlUI*>(*group)) {
          if (control == this) continue;
          // Controls whose GetInterface("Option") gives null are not options and are skipped.
          if (auto* option = static_cast<COptionUI*>(control->GetInterface("Option"))) option->Selected(false);
        }
      }
      host_->SendNotify(this, "selectchanged");
    }
  }
  Invalidate();
}

bool COptionUI::Activate() {
  if (!CButtonUI::Activate()) return false;
  // Ungrouped, a click toggles. Grouped, a click always selects, and clicking the already selected
  // option changes nothing because Selected returns early.
  Selected(group_.empty() ? !selected_ : true);
  return true;
}

void COptionUI::SetEnabled(bool enabled) {
  CControlUI::SetEnabled(enabled);
  if (!IsEnabled()) state_ &= kStateSelected;
}

void COptionUI::SetAttribute(const char* name, const char* value) {
  auto is = [name](const char* attribute) { return std::strcmp(name, attribute) == 0; };
  if (is("group")) {
    SetGroup(value);
  } else if (is("selected")) {
    Selected(ParseBool(value));
  } else if (is("selectedimage")) {
    selected_image_ = value;
    Invalidate();
  } else if (is("selectedhotimage")) {
    selected_hot_image_ = value;
    Invalidate();
  } else if (is("foreimage")) {
    option_fore_image_ = value;
    Invalidate();
  } else if (is("selectedbkcolor")) {
    selected_bk_color_ = ParseColor(value);
  } else if (is("selectedtextcolor")) {
    selected_text_color_ = ParseColor(value);
  } else {
    CButtonUI::SetAttribute(name, value);
  }
}

void COptionUI::PaintStatusImage(HDC dc) {
  // The pushed bit is cleared in state_ itself, so it stays cleared after this paint.
  state_ &= ~kStatePushed;  // an option never shows a pushed picture
  // Order of precedence: the selected-and-hot picture, then the selected picture, then the
  // selected background colour, then the button's own pictures.
  if ((state_ & kStateHot) && selected_ && !selected_hot_image_.empty()) {
    DrawStateImage(dc, selected_hot_image_);
  } else if (selected_ && !selected_image_.empty()) {
    DrawStateImage(dc, selected_image_);
  } else if (selected_ && selected_bk_color_ != 0) {
    Render::DrawColor(dc, paint_, AdjustColor(selected_bk_color_));
  } else {
    CButtonUI::PaintStatusImage(dc);
  }
  // The fore picture is drawn last, over whichever background was chosen.
  if (!option_fore_image_.empty()) DrawStateImage(dc, option_fore_image_);
}

void COptionUI::PaintText(HDC dc) {
  if (!selected_) {
    CButtonUI::PaintText(dc);
    return;
  }
  // A selected option draws its text through PaintButtonText with the selected text colour, which
  // is 0 when none was set.
  PaintButtonText(dc, selected_text_color_ != 0 ? selected_text_color_ : 0);
}

}  // namespace SkinUI
