#pragma once

#include <string_view>

namespace ov::desktop {

// What the window does with a navigation it is asked to make.
enum class NavigationVerdict {
  allow,            // a page of the bridge itself, in the window
  open_in_browser,  // a web link the user clicked: the user's browser opens it
  refuse,           // anything else: other sites, other schemes, windows a page opens itself
};

// The window shows only the bridge's own pages, so a page of another site (where a password
// prompt would look like the connector's own) can never appear inside a window without an
// address bar. `bridge_origin` is "http://127.0.0.1:PORT"; `url` the target as the web view
// normalised it; `clicked` whether the user followed a link; `new_window` whether the page
// asked for a window of its own.
NavigationVerdict judge_navigation(std::string_view bridge_origin, std::string_view url, bool clicked, bool new_window);

}  // namespace ov::desktop
