// The window shows the bridge's pages only; web links the user clicks go to the browser.
#include <gtest/gtest.h>

#include "desktop/navigation.h"

namespace ov::desktop {
namespace {

using V = NavigationVerdict;

struct Case {
  const char* url;
  bool clicked;
  bool new_window;
  V verdict;
};

TEST(NavigationTest, OnlyTheBridgesOwnPagesStayInTheWindow) {
  const char* origin = "http://127.0.0.1:8765";
  const Case cases[] = {
      {"http://127.0.0.1:8765/?k=abc", false, false, V::allow},
      {"http://127.0.0.1:8765", false, false, V::allow},
      {"http://127.0.0.1:8765#import", true, false, V::allow},
      {"http://127.0.0.1:8765/app.js?v=1", false, false, V::allow},
      // Look-alikes of the origin name another host or port.
      {"http://127.0.0.1:8765@evil.example/", false, false, V::refuse},
      {"http://127.0.0.1:87650/", false, false, V::refuse},
      {"http://127.0.0.1:8765.evil.example/", false, false, V::refuse},
      {"https://127.0.0.1:8765/", false, false, V::refuse},
      {"http://localhost:8765/", false, false, V::refuse},
      // Other sites: a script or a redirect cannot take the window there.
      {"https://ordovan.example.com/login", false, false, V::refuse},
      {"https://ordovan.example.com/login", true, false, V::open_in_browser},
      {"HTTPS://ordovan.example.com/help", true, false, V::open_in_browser},
      {"http://example.com/", true, true, V::open_in_browser},
      // No window of its own, even for the bridge's pages; other schemes never.
      {"http://127.0.0.1:8765/", false, true, V::refuse},
      {"file:///etc/passwd", true, false, V::refuse},
      {"javascript:alert(1)", true, false, V::refuse},
      {"data:text/html,<b>hi</b>", true, false, V::refuse},
      {"about:blank", false, false, V::refuse},
      {"ftp://example.com/", true, false, V::refuse},
  };
  for (const Case& c : cases)
    EXPECT_EQ(judge_navigation(origin, c.url, c.clicked, c.new_window), c.verdict)
        << c.url << " clicked=" << c.clicked << " new_window=" << c.new_window;
}

}  // namespace
}  // namespace ov::desktop
