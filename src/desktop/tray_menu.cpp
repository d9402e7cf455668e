#include "desktop/tray.h"

#include "app/config.h"

namespace ov::desktop {

std::vector<TrayItem> tray_menu(const TrayActions& actions) {
  return {
      {std::string(app::APP_NAME) + " v" + std::string(app::VERSION), false, false, nullptr},
      {"Show", true, true, actions.show},
      {"Quit", true, false, actions.quit},
  };
}

}  // namespace ov::desktop
