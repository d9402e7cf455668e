#include "bridge/frame/router.h"

#include <stdexcept>

#include "bridge/bridge_state.h"
#include "bridge/frame/gate.h"
#include "bridge/frame/guards.h"
#include "bridge/frame/job_sequence.h"
#include "bridge/frame/log.h"
#include "tally/tally_error.h"

namespace ov::bridge {
namespace {

// Largest JSON body a route reads; larger bodies are refused before parsing. Statements of
// thousands of rows stay far below it.
constexpr size_t MAX_JSON_BODY = 16u << 20;

std::vector<std::string> split_path(std::string_view path) {
  std::vector<std::string> parts;
  size_t start = 1;  // paths begin with "/"
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) slash = path.size();
    parts.emplace_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return parts;
}

Reply unexpected_failure(const Request& req, const char* what) {
  log_warning(req.method + " " + req.path + " failed: " + what);
  return Reply::failure(500, "Something went wrong inside the connector. Please try again.");
}

// How often a tries() route looks at the busy lock and the clock while it waits.
constexpr std::chrono::milliseconds BUSY_POLL{20};

// Takes the busy lock by `deadline` as the bridge's clock counts it, so a test can move the
// clock past the limit instead of waiting for it.
bool lock_until(std::unique_lock<BusyLock>& held, const util::Clock& clock, double deadline) {
  while (!held.try_lock_for(BUSY_POLL))
    if (clock.now() >= deadline) return false;
  return true;
}

std::string guard_name(const RouteOptions& options) {
  if (options.window_only) return options.sign_in ? "window, sign-in" : "window";
  return options.sign_in ? "sign-in" : "none";
}

// The reply of `work`, or of what it throws.
template <class Work>
Reply answered(const Request& req, Work&& work) {
  try {
    return work();
  } catch (const tally::TallyError& e) {
    return Reply::failure(502, e.what());
  } catch (const std::exception& e) {
    return unexpected_failure(req, e.what());
  } catch (...) {
    return unexpected_failure(req, "unknown failure");
  }
}

}  // namespace

Busy Busy::never() { return Busy(Kind::never); }
Busy Busy::waits() { return Busy(Kind::waits); }
Busy Busy::waits_for_part() { return Busy(Kind::waits_for_part); }

Busy Busy::tries(std::chrono::seconds limit, Reply refusal) {
  Busy busy(Kind::tries);
  busy.limit_ = limit;
  busy.refusal_ = std::move(refusal);
  return busy;
}

std::string Busy::describe() const {
  switch (kind_) {
    case Kind::never: return "never";
    case Kind::waits: return "waits";
    case Kind::waits_for_part: return "waits for part";
    case Kind::tries: return "tries " + std::to_string(limit_.count()) + " s";
  }
  return "";
}

std::string Call::query(const std::string& name, const std::string& fallback) const {
  return request_.param(name).value_or(fallback);
}

bool Call::has_local_key() const { return bridge::has_local_key(request_, state_.environment()); }

std::unique_lock<BusyLock> Call::take_part_lock() {
  if (busy_.kind() != Busy::Kind::waits_for_part)
    throw std::logic_error("holding_busy in a route not declared to wait for part of its work");
  return std::unique_lock<BusyLock>(state_.busy());
}

BusySection Call::busy_section() {
  return [this](const std::function<void()>& work) { holding_busy(work); };
}

pipeline::Progress Call::running_progress() const { return with_.jobs.progress(); }

void Routes::get(const std::string& path, RouteOptions options, Handler handler) {
  add("GET", path, std::move(options), nullptr, std::move(handler));
}

void Routes::post(const std::string& path, RouteOptions options, Handler handler) {
  add("POST", path, std::move(options), nullptr, std::move(handler));
}

void Routes::upload(const std::string& path, RouteOptions options, Handler handler) {
  add("POST", path, std::move(options), nullptr, std::move(handler));
  routes_.back().upload = true;
}

bool Routes::takes_body(const Request& req) const {
  Json params;
  std::vector<Problem> problems;
  const Route* route = find(req.method, req.path, false, params, problems);
  return route && (route->body || route->upload);
}

void Routes::add(std::string method, const std::string& path, RouteOptions options, const Body* body, Handler handler) {
  if (path.empty() || path[0] != '/') throw std::invalid_argument("route path must begin with /: " + path);
  Route route{std::move(method), path, {}, std::move(options), body, false, std::move(handler)};
  bool literal = true;
  for (const std::string& part : split_path(path)) {
    Segment segment;
    if (part.size() > 2 && part.front() == '{' && part.back() == '}') {
      std::string inner = part.substr(1, part.size() - 2);
      size_t colon = inner.find(':');
      segment.param = inner.substr(0, colon);
      if (colon != std::string::npos) {
        std::string type = inner.substr(colon + 1);
        if (type != "int") throw std::invalid_argument("unknown path parameter type in " + path);
        segment.type = Type::integer();
      }
      literal = false;
    } else {
      segment.literal = part;
    }
    route.segments.push_back(std::move(segment));
  }
  std::string key = route.method + " " + path;
  for (const Route& existing : routes_)
    if (existing.method + " " + existing.path == key) throw std::invalid_argument("route registered twice: " + key);
  routes_.push_back(std::move(route));
  if (literal) literal_[key] = routes_.size() - 1;
}

std::vector<RouteEntry> Routes::entries() const {
  std::vector<RouteEntry> out;
  for (const Route& r : routes_)
    out.push_back({r.method, r.path, is_gated(r.path), guard_name(r.options), r.options.busy.describe()});
  return out;
}

Json Routes::body_schemas() const {
  Json out = Json::object();
  for (const Route& r : routes_)
    if (r.body) out[r.method + " " + r.path] = describe_body(*r.body);
  return out;
}

const Routes::Route* Routes::find(const std::string& method, const std::string& path, bool any_method,
                                  Json& params, std::vector<Problem>& problems) const {
  if (!any_method) {
    auto it = literal_.find(method + " " + path);
    if (it != literal_.end()) return &routes_[it->second];
  }
  std::vector<std::string> parts = split_path(path);
  for (const Route& route : routes_) {
    if ((!any_method && route.method != method) || route.segments.size() != parts.size()) continue;
    bool matches = true;
    for (size_t i = 0; i < parts.size() && matches; ++i)
      matches = !route.segments[i].param.empty() ? !parts[i].empty() : route.segments[i].literal == parts[i];
    if (!matches) continue;
    params = Json::object();
    for (size_t i = 0; i < parts.size(); ++i) {
      const Segment& s = route.segments[i];
      if (s.param.empty()) continue;
      if (auto value = check_path_param(s.param, parts[i], s.type, problems)) params[s.param] = *value;
    }
    return &route;
  }
  return nullptr;
}

Reply run_under_busy_policy(RouteRun& route, BusyLock& busy, const util::Clock& clock, double deadline, const RunWith& with) {
  std::unique_lock<BusyLock> held(busy, std::defer_lock);
  if (route.busy.kind() == Busy::Kind::waits) held.lock();
  if (route.busy.kind() == Busy::Kind::tries && !lock_until(held, clock, deadline)) return route.busy.refusal();
  return route.run(with);
}

std::variant<Reply, RouteRun> Routes::check(const Route& route, const Request& req, BridgeState& state, Json params,
                                            std::vector<Problem> problems) const {
  Json body = Json::object();
  if (route.body) {
    if (req.body.size() > MAX_JSON_BODY) {
      problems.push_back({Json::array({"body"}), "The body is too large.", "too_large"});
    } else if (auto checked = check_body(req.body, *route.body, problems)) {
      body = std::move(*checked);
    }
  }
  if (!problems.empty()) return malformed_request(problems);
  if (route.options.window_only)
    if (auto refusal = window_only(req, state.environment())) return *refusal;
  if (route.options.sign_in)
    if (auto refusal = access_error(state)) return *refusal;

  const Busy& busy = route.options.busy;
  return RouteRun{busy, [&route, &req, &state, &busy, body = std::move(body),
                         params = std::move(params)](const RunWith& with) mutable {
                    return answered(req, [&] {
                      Call call(req, state, busy, std::move(body), std::move(params), with);
                      return route.handler(call);
                    });
                  }};
}

std::optional<std::variant<Reply, RouteRun>> Routes::prepare(const Request& req, BridgeState& state) const {
  const std::string method = req.method == "HEAD" ? "GET" : req.method;
  Json params;
  std::vector<Problem> problems;
  const Route* route = find(method, req.path, false, params, problems);
  if (!route) {
    std::vector<Problem> ignored;
    if (!find(method, req.path, true, params, ignored)) return std::nullopt;
    return Reply::failure(405, "This address does not take a " + method + " request.");
  }
  std::optional<std::variant<Reply, RouteRun>> checked;
  Reply failure = answered(req, [&] {
    checked = check(*route, req, state, std::move(params), std::move(problems));
    return Reply();
  });
  if (!checked) return failure;
  return checked;
}

}  // namespace ov::bridge
