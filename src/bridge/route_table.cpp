#include "bridge/route_table.h"

#include "bridge/refresher.h"
#include "bridge/routes.h"

namespace ov::bridge {

void add_all_routes(Routes& routes, Refresher& refresher) {
  add_state_routes(routes);
  add_account_routes(routes, refresher);
  add_conversion_routes(routes);
  add_recheck_routes(routes);
  add_master_routes(routes);
  add_import_routes(routes);
}

}  // namespace ov::bridge
