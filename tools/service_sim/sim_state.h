#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "util/json.h"

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace ov::sim {

// What the simulated service knows. Each group of routes keeps its part here; all of it is
// read and written under `mutex`, never held while a request waits.
struct ServiceData {
  mutable std::mutex mutex;
  Json config;
  Json content;
};

// A route of the simulated service. Faults and the call log are applied around it by the
// simulator, so a handler only answers from the data.
struct ServiceRoute {
  std::string method;  // "GET" or "POST"
  std::string path;    // exact path
  std::function<void(const httplib::Request&, httplib::Response&, ServiceData&)> handle;
};

// The remote configuration and UI content routes (config_routes.cpp).
std::vector<ServiceRoute> config_routes();

// Every group, in the order they are installed.
std::vector<ServiceRoute> all_service_routes();

// The data of a fresh simulator.
void reset_data(ServiceData& data);

}  // namespace ov::sim
