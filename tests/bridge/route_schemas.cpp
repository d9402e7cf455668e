// Prints the declared JSON body of every bridge route that reads one, as one JSON object keyed
// by "METHOD path". The window's test of its request types (ui/tests/types/) reads it.
#include <iostream>

#include "bridge/frame/router.h"
#include "bridge/routes/route_table.h"

int main() {
  ov::bridge::Routes routes;
  ov::bridge::add_all_routes(routes);
  std::cout << routes.body_schemas().dump(2) << '\n';
  return 0;
}
