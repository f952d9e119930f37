#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvac {

// The front end marks links that belong in the user's own web browser with
// "is_korvac=0" in their query. Returns the address to hand over, cut just
// before the marker, or nothing when the popup stays in the client. A marker
// at the very start or before the first "?" is part of the path, not the
// query, and does not count.
std::optional<std::wstring> ExternalBrowserUrl(std::wstring_view popup_url);

}  // namespace korvac
