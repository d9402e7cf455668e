#include "desktop/navigation.h"

#include "util/text.h"

namespace ov::desktop {
namespace {

// The origin ends where the path, query or fragment begins; anything else after the port
// ("@", more digits, a dot) would name another host or port.
bool same_origin(std::string_view origin, std::string_view url) {
  if (!url.starts_with(origin)) return false;
  if (url.size() == origin.size()) return true;
  char next = url[origin.size()];
  return next == '/' || next == '?' || next == '#';
}

bool is_web_address(std::string_view url) {
  const std::string scheme = util::to_lower_ascii(url.substr(0, 8));
  return scheme.starts_with("https://") || scheme.starts_with("http://");
}

}  // namespace

NavigationVerdict judge_navigation(std::string_view bridge_origin, std::string_view url, bool clicked, bool new_window) {
  if (!new_window && same_origin(bridge_origin, url)) return NavigationVerdict::allow;
  if (clicked && is_web_address(url)) return NavigationVerdict::open_in_browser;
  return NavigationVerdict::refuse;
}

}  // namespace ov::desktop
