#include "bridge/login_start.h"

#include "app/config.h"
#include "platform/program.h"
#include "platform/system.h"

namespace ov::bridge {

platform::LoginItem connector_login_item() {
  return {"ordovan-connector", std::string(app::APP_NAME), platform::program_path()};
}

std::string login_start_label() { return platform::is_windows() ? "Start with Windows" : "Start when you log in"; }

}  // namespace ov::bridge
