#include "desktop/tray.h"

#include "app/config.h"

namespace ov::desktop {

std::vector<TrayItem> tray_menu(const TrayActions& actions) {
  std::vector<TrayItem> menu{{std::string(app::APP_NAME) + " v" + std::string(app::VERSION), false, false, nullptr}};
  if (actions.get_runtime) {
    menu.push_back({IN_BROWSER_LINE, false, false, nullptr});
    menu.push_back({GET_RUNTIME_ITEM, true, false, actions.get_runtime});
  }
  menu.push_back({"Show", true, true, actions.show});
  menu.push_back({"Quit", true, false, actions.quit});
  return menu;
}

}  // namespace ov::desktop
