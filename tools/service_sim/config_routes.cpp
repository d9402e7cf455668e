/*
 * Serves the configuration and content documents as they are stored, joins the route groups into
 * one table, and puts the shared data into its starting state. The two GET routes share one
 * handler factory that differs only in the member it reads.
 */
#include <httplib.h>

#include "service_sim.h"
#include "sim_state.h"

namespace ov::sim {

Json ServiceSimulator::default_config() {
  return Json{{"enabled", true},          {"apiBase", ""},         {"minVersion", "1.0.0"},
              {"latestVersion", "4.5"},   {"downloadUrl", "/tally-connector"},
              {"requireLogin", true},     {"message", ""}};
}

std::vector<ServiceRoute> config_routes() {
  // Takes a pointer to member rather than a value, so each request sends what is stored at that
  // moment.
  auto answer = [](Json ServiceData::*member) {
    return [member](const httplib::Request&, httplib::Response& res, ServiceData& data) {
      std::lock_guard<std::mutex> lock(data.mutex);
      res.set_content((data.*member).dump(), "application/json");
    };
  };
  return {
      {"GET", "/api/tally-connector/config", answer(&ServiceData::config)},
      {"GET", "/api/tally-connector/content", answer(&ServiceData::content)},
  };
}

std::vector<ServiceRoute> all_service_routes() {
  std::vector<ServiceRoute> routes = config_routes();
  for (auto group : {account_routes(), conversion_routes()})
    for (auto& route : group) routes.push_back(std::move(route));
  return routes;
}

// Takes data.mutex itself, so the caller must not hold it. next_serial is left running, so secrets
// issued after a reset do not repeat earlier serials.
void reset_data(ServiceData& data) {
  std::lock_guard<std::mutex> lock(data.mutex);
  data.config = ServiceSimulator::default_config();
  data.content = Json{{"slots", Json::object()}};
  data.accounts.clear();
  data.accounts[ServiceSimulator::DEMO_EMAIL] = {ServiceSimulator::DEMO_PASSWORD, ServiceSimulator::demo_user()};
  data.sessions.clear();
  data.connector_url = "http://127.0.0.1:8765";
  data.codes.clear();
  data.conversion_result = sample_conversion();
  data.history.clear();
  data.next_conversion_id = 101;
  data.detail_wrapped = false;
  data.detail_rows = true;
}

}  // namespace ov::sim
