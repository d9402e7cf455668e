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
    delay,     // answer normally after `ms` milliseconds
    cut,       // answer normally but break the reply off halfway through its body
  };
  Kind kind = Kind::status;
  int status = 500;
  std::string body;
  int ms = 0;  // delay

  static ServiceFault with_status(int status, std::string body = R"({"error":"Simulated failure."})") {
    return {Kind::status, status, std::move(body)};
  }
  static ServiceFault not_json(int status = 200) { return {Kind::not_json, status, ""}; }
  static ServiceFault hang() { return {Kind::hang, 0, ""}; }
  static ServiceFault redirect(std::string location) { return {Kind::redirect, 302, std::move(location)}; }
  static ServiceFault delay(int ms) { return {Kind::delay, 0, "", ms}; }
  static ServiceFault cut() { return {Kind::cut, 0, ""}; }

  // {"kind": "status" | "not_json" | "hang" | "redirect" | "delay" | "cut", "status": 503,
  //  "body": "...", "ms": 500}.
  Json to_json() const;
  // Throws std::invalid_argument on an unknown kind.
  static ServiceFault from_json(const Json& j);
};

// One part of a multipart upload the simulated service received.
struct ReceivedPart {
  std::string name;
  std::string filename;
  std::string content_type;
  size_t size = 0;
};

// One request the simulated service received.
struct ServiceCall {
  std::string method;
  std::string path;
  std::string query;  // the raw query string, "" when none
  std::string body;   // "" for multipart uploads (see `parts`)
  std::string authorization;  // the Authorization header, "" when none
  std::chrono::system_clock::time_point time;
  std::vector<std::pair<std::string, std::string>> headers;  // every header, as received
  std::vector<ReceivedPart> parts;

  // The first header of that name (any case); "" when absent.
  std::string header(const std::string& name) const;
  Json to_json() const;
};

// A stand-in for the Ordovan cloud service on a loopback port: the connector's remote
// configuration and UI content, password sign-in at the configuration's loginPath and the
// session check at its sessionPath, the browser sign-in and its exchange, the conversion
// upload, the conversions list and their details. tools/service_sim/README.md describes the
// routes. Any route can be switched to a fault. A JSON control API on the same port, under
// /_sim/, does what the methods below do (see the README).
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

  // --- Accounts and sessions ---

  // Adds or replaces an account that signs in with `password`; `user` is its user record.
  void add_account(const std::string& email, const std::string& password, const Json& user);
  // Revokes every session (the session check then answers 401).
  void revoke_sessions();
  // The connector's address the browser sign-in sends the browser back to, such as
  // "http://127.0.0.1:8765" (its /auth/connector with the one-time code).
  void set_connector_url(const std::string& url);

  // --- Conversions ---

  // What a successful upload answers (and stores in the history); the default is the sample
  // statement of samples/statement.json.
  void set_conversion_result(const Json& reply);
  // Stores a conversion record as the detail route serves it (members id, fileName,
  // bankName, pageCount, createdAt, metadata with smartData and rawData); its id is given
  // when it has none. Returns the id.
  long long add_conversion(Json record);
  // Stores the sample statement as an earlier conversion of `file_name`, as an upload of it
  // would have. Returns its id.
  long long add_converted_sample(const std::string& file_name);
  // The detail's shape: inside {"conversion": ...} or bare, with or without stored rows.
  void set_detail_shape(bool wrapped, bool with_rows);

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

  // The account every fresh simulator has, and the one a browser sign-in signs in.
  static constexpr const char* DEMO_EMAIL = "demo@ordovan.example.com";
  static constexpr const char* DEMO_PASSWORD = "demo-password";
  static Json demo_user();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ov::sim
