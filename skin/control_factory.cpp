/*
 * Turns a skin tag name into a new control by a linear search of a fixed table of tag names and
 * factory functions. The first exact match builds the control with new, and the caller owns it; a
 * tag with no row yields null.
 */
#include "skin/control_factory.h"

#include <cstring>

#include "skin/button.h"
#include "skin/container.h"
#include "skin/control.h"
#include "skin/horizontal_layout.h"
#include "skin/label.h"
#include "skin/option.h"
#include "skin/progress.h"
#include "skin/rich_edit.h"
#include "skin/vertical_layout.h"

namespace SkinUI {
namespace {

template <typename T>
CControlUI* Make() {
  return new T;
}

struct TagClass {
  const char* tag;
  CControlUI* (*make)();
};

// Tag names and the classes they make. Add a row per control class.
constexpr TagClass kTags[] = {
    {"Control", Make<CControlUI>},
    {"Container", Make<CContainerUI>},
    {"VerticalLayout", Make<CVerticalLayoutUI>},
    {"HorizontalLayout", Make<CHorizontalLayoutUI>},
    {"Label", Make<CLabelUI>},
    {"Button", Make<CButtonUI>},
    {"Option", Make<COptionUI>},
    {"CheckBox", Make<CCheckBoxUI>},
    {"Progress", Make<CProgressUI>},
    {"RichEdit", Make<CRichEditUI>},
};

}  // namespace

CControlUI* CreateControlForTag(const char* tag) {
  for (const TagClass& entry : kTags) {
    // strcmp is case-sensitive, so "button" matches no row, and `tag` must not be null because
    // strcmp reads it.
    if (std::strcmp(entry.tag, tag) == 0) return entry.make();
  }
  return nullptr;
}

}  // namespace SkinUI
