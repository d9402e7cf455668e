#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "bridge/frame/body_schema.h"
#include "bridge/frame/reply.h"
#include "util/json.h"

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace ov::bridge {

class BridgeState;

// Whether the frame holds the busy lock around the route (waiting while a job holds it).
// Routes that hold it for part of their work only, or wait a limited time, take
// state.busy() themselves.
enum class Busy { none, waits };

// What the frame does before a route runs, in this order: read and check the JSON body
// (422 with `detail`), the window-only guard (403), the sign-in guard (401), the busy lock.
// The local-key gate has already run for every path under "/api/".
struct RouteOptions {
  std::optional<Body> body = std::nullopt;  // the fields of a JSON body; nothing: not read
  bool window_only = false;
  bool sign_in = false;
  Busy busy = Busy::none;
};

// One request as a route sees it.
class Call {
 public:
  Call(const httplib::Request& http, BridgeState& state, Json body, Json path)
      : http_(http), state_(state), body_(std::move(body)), path_(std::move(path)) {}

  BridgeState& state() { return state_; }
  // The checked body with its defaults; {} when the route declares none.
  const Json& body() const { return body_; }
  // The path parameters by name, as their declared types.
  const Json& path() const { return path_; }
  // A query parameter; `fallback` when absent.
  std::string query(const std::string& name, const std::string& fallback = "") const;
  // A request header; "" when absent.
  std::string header(const std::string& name) const;
  // True when the request carries the per-run local key (not merely an admitted origin).
  bool has_local_key() const;
  // The request itself, for what the above does not cover (such as multipart files).
  const httplib::Request& http() const { return http_; }

 private:
  const httplib::Request& http_;
  BridgeState& state_;
  Json body_;
  Json path_;
};

using Handler = std::function<Reply(Call&)>;

// The bridge's route table. Paths are literal or carry parameters as "{name}" (a text) or
// "{name:int}" (a whole number, 422 otherwise). Routes are registered before the server
// binds and are read-only afterwards, so dispatching needs no lock.
class Routes {
 public:
  void get(const std::string& path, RouteOptions options, Handler handler);
  void post(const std::string& path, RouteOptions options, Handler handler);

  // Runs the route of `req` (HEAD counts as GET) and writes its reply. Returns false when no
  // route has that path, leaving `res` untouched.
  bool dispatch(const httplib::Request& req, httplib::Response& res, BridgeState& state) const;

  // The registered routes as "METHOD path", in order: the table a reader can check.
  std::vector<std::string> table() const;

 private:
  struct Segment {
    std::string literal;  // when `param` is empty
    std::string param;
    Type type = Type::text();
  };
  struct Route {
    std::string method;
    std::string path;
    std::vector<Segment> segments;
    RouteOptions options;
    Handler handler;
  };

  void add(std::string method, const std::string& path, RouteOptions options, Handler handler);
  // The route for `path` and method (or with another method when `any_method`).
  const Route* find(const std::string& method, const std::string& path, bool any_method, Json& params,
                    std::vector<Problem>& problems) const;
  Reply run(const Route& route, const httplib::Request& req, BridgeState& state, Json params,
            std::vector<Problem> problems) const;

  std::vector<Route> routes_;
  std::unordered_map<std::string, size_t> literal_;  // "METHOD path" -> index in routes_
};

// Writes `reply` into `res`.
void write_reply(const Reply& reply, httplib::Response& res);

}  // namespace ov::bridge
