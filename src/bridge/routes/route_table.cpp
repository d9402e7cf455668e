#include "bridge/routes/route_table.h"

#include "bridge/frame/router.h"
#include "bridge/frame/server.h"

namespace ov::bridge {

void add_all_routes(Routes& routes) {
  add_state_routes(routes);
  add_recheck_routes(routes);
  add_master_routes(routes);
  add_import_routes(routes);
  add_learned_routes(routes);
  add_account_routes(routes);
  add_conversion_routes(routes);
  add_recon_routes(routes);
  add_bulk_edit_routes(routes);
  add_troubleshoot_routes(routes);
  add_login_start_routes(routes);
}

void install_routes(BridgeServer& server) {
  add_all_routes(server.routes());
  add_account_refresh(server.refresher());
}

}  // namespace ov::bridge
