#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "util/json.h"

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace ov::sim {

// An account that can sign in with a password.
struct SimAccount {
  std::string password;
  Json user;
};

// A browser sign-in the simulated site has completed: the challenge it was started with,
// waiting for the connector's exchange of its one-time code.
struct PendingCode {
  std::string challenge;
};

// What the simulated service knows. Each group of routes keeps its part here; all of it is
// read and written under `mutex`, never held while a request waits.
struct ServiceData {
  mutable std::mutex mutex;
  Json config;
  Json content;

  // Accounts and sessions (account_routes.cpp).
  std::map<std::string, SimAccount> accounts;  // by e-mail as sent
  std::map<std::string, std::string> sessions;  // token -> e-mail
  std::string connector_url;                    // where the browser sign-in sends the browser
  std::map<std::string, PendingCode> codes;     // one-time code -> its sign-in
  std::uint64_t next_serial = 1;                // for tokens and codes

  // Conversions (conversion_routes.cpp).
  Json conversion_result;            // what a successful upload answers, before its id
  std::vector<Json> history;         // stored conversions, oldest first
  long long next_conversion_id = 101;
  bool detail_wrapped = false;       // the detail inside {"conversion": ...}
  bool detail_rows = true;           // false: stored records keep no rows (expired)
};

// A route of the simulated service. Faults and the call log are applied around it by the
// simulator, so a handler only answers from the data.
struct ServiceRoute {
  enum class Match {
    exact,        // `path` itself
    prefix,       // any path beginning with `path`
    config_path,  // the path the configuration names in its member `path` (`fallback` when unset)
  };
  using Handle = std::function<void(const httplib::Request&, httplib::Response&, ServiceData&)>;

  ServiceRoute(std::string method, std::string path, Handle handle, Match match = Match::exact,
               std::string fallback = "")
      : method(std::move(method)), path(std::move(path)), handle(std::move(handle)), match(match),
        fallback(std::move(fallback)) {}

  std::string method;  // "GET" or "POST"
  std::string path;
  Handle handle;
  Match match;
  std::string fallback;
};

// The remote configuration and UI content routes (config_routes.cpp).
std::vector<ServiceRoute> config_routes();
// Password sign-in, the session check and the browser sign-in (account_routes.cpp).
std::vector<ServiceRoute> account_routes();
// Upload, history and detail of conversions (conversion_routes.cpp).
std::vector<ServiceRoute> conversion_routes();

// Every group, in the order they are matched.
std::vector<ServiceRoute> all_service_routes();

// The data of a fresh simulator.
void reset_data(ServiceData& data);

// The e-mail of the session the request's "session_token" cookie names; "" when none is
// valid. Call with data.mutex held.
std::string session_email(const httplib::Request& req, const ServiceData& data);

// A new token or code, unique within the simulator. Call with data.mutex held.
std::string new_secret(ServiceData& data, const char* prefix);

// The conversion a fresh simulator answers an upload with: the sample statement.
Json sample_conversion();

}  // namespace ov::sim
