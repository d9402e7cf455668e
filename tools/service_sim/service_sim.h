#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "util/json.h"

namespace ov::sim {

// A failure that a route of the simulated service can be switched to.
struct ServiceFault {
  enum class Kind {
    status,    // answer `status` with `body` (JSON text unless told otherwise)
    not_json,  // answer `status` with an HTML page
    hang,      // read the request and answer nothing until the fault is cleared or the
               // simulator stops; a cleared hang then answers normally
    redirect,  // answer 302 to `body` (an address)
  };
  Kind kind = Kind::status;
  int status = 500;
  std::string body;

  static ServiceFault with_status(int status, std::string body = R"({"error":"Simulated failure."})") {
    return {Kind::status, status, std::move(body)};
  }
  static ServiceFault not_json(int status = 200) { return {Kind::not_json, status, ""}; }
  static ServiceFault hang() { return {Kind::hang, 0, ""}; }
  static ServiceFault redirect(std::string location) { return {Kind::redirect, 302, std::move(location)}; }

  // {"kind": "status" | "not_json" | "hang" | "redirect", "status": 503, "body": "..."}.
  Json to_json() const;
  // Throws std::invalid_argument on an unknown kind.
  static ServiceFault from_json(const Json& j);
};

// One request the simulated service received.
struct ServiceCall {
  std::string method;
  std::string path;
  std::string query;  // the raw query string, "" when none
  std::string body;
  std::string authorization;  // the Authorization header, "" when none
  std::chrono::system_clock::time_point time;
};

// A stand-in for the Ordovan cloud service on a loopback port: the connector's remote
// configuration (GET /api/tally-connector/config) and UI content (GET
// /api/tally-connector/content). Any route can be switched to a fault. A JSON control API
// on the same port, under /_sim/, does what the methods below do:
//   GET/POST /_sim/config, POST /_sim/content, POST /_sim/fault {"path", ...fault},
//   POST /_sim/clear-faults (optionally {"path"}), GET /_sim/calls, POST /_sim/reset.
// Every method is thread-safe; the object is not copyable.
class ServiceSimulator {
 public:
  ServiceSimulator();
  ~ServiceSimulator();  // stops the server
  ServiceSimulator(const ServiceSimulator&) = delete;
  ServiceSimulator& operator=(const ServiceSimulator&) = delete;

  // Starts serving on 127.0.0.1:port (0 picks a free port). Throws std::runtime_error when
  // the port cannot be bound.
  void start(int port = 0);
  // Stops serving; hanging requests are released. Safe to call twice.
  void stop();

  int port() const;              // the bound port, 0 before start
  std::string base_url() const;  // "http://127.0.0.1:<port>"

  // The JSON served as the connector's remote configuration (any JSON, served as given).
  void set_config(const Json& config);
  Json config() const;
  // The reply of the UI content route, such as {"slots": {...}}.
  void set_content(const Json& reply);
  Json content() const;

  // Switches the route at `path` (exact, without query) to a fault, replacing an earlier one.
  void set_fault(const std::string& path, const ServiceFault& fault);
  void clear_fault(const std::string& path);
  void clear_faults();

  // Requests received on the service's routes (not the control API), oldest first.
  std::vector<ServiceCall> calls() const;
  int count_calls(const std::string& path) const;
  void clear_calls();

  // Back to the first state: default configuration and content, no faults, no calls.
  void reset();

  // The configuration served before any set_config: enabled, sign-in required, versions
  // 1.0.0 and 4.5, no message.
  static Json default_config();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ov::sim
