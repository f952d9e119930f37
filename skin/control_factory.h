#pragma once

namespace SkinUI {

class CControlUI;

// The one place where a skin's tag name becomes a control: a new control
// of the class the tag names, or null for a tag the toolkit does not know
// (the builder then asks its callback).
CControlUI* CreateControlForTag(const char* tag);

}  // namespace SkinUI
