#include "bridge/route_table.h"

#include "bridge/routes.h"

namespace ov::bridge {

void add_all_routes(Routes& routes) {
  add_state_routes(routes);
  add_recheck_routes(routes);
}

}  // namespace ov::bridge
