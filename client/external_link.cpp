#include "client/external_link.h"

namespace korvac {

std::optional<std::wstring> ExternalBrowserUrl(std::wstring_view popup_url) {
  constexpr std::wstring_view kMarker = L"is_korvac=0";
  const size_t marker = popup_url.find(kMarker);
  if (marker == std::wstring_view::npos || marker == 0) return std::nullopt;
  const size_t query = popup_url.find(L'?');
  if (query != std::wstring_view::npos && marker < query) return std::nullopt;
  return std::wstring(popup_url.substr(0, marker));
}

}  // namespace korvac
