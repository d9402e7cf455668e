#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "util/clock.h"
#include "bridge/frame/body_schema.h"
#include "bridge/frame/busy_lock.h"
#include "bridge/frame/reply.h"
#include "bridge/frame/request.h"
#include "pipeline/progress.h"
#include "util/json.h"

namespace ov::bridge {

class BridgeState;
class JobSequence;

// What a route runs with besides its request: the progress record that belongs to its own
// job, and the sequence of jobs, whose running job's progress any route may read. Both
// outlive the run.
struct RunWith {
  pipeline::ProgressRecord& progress;
  const JobSequence& jobs;
};

// How a route takes the bridge's busy lock. The frame takes and releases it as declared; a
// handler never takes it by hand.
class Busy {
 public:
  // Never takes it: the route reads memory, or its TallyPrime requests need no more order
  // than the gateway client's own sequence gives.
  static Busy never();
  // Holds it around the whole handler, waiting while a job holds it.
  static Busy waits();
  // Waits for it like waits(), but holds it only around the work the handler runs through
  // Call::holding_busy (the rest, such as sorting or mapping, runs without it).
  static Busy waits_for_part();
  // Holds it around the whole handler, waiting at most `limit` (on the bridge's clock); when it
  // is not free by then, answers `refusal` instead of running the handler.
  static Busy tries(std::chrono::seconds limit, Reply refusal);

  enum class Kind { never, waits, waits_for_part, tries };
  Kind kind() const { return kind_; }
  std::chrono::seconds limit() const { return limit_; }
  const Reply& refusal() const { return refusal_; }
  // "never", "waits", "waits for part" or "tries N s": the busy column of the route table.
  std::string describe() const;

 private:
  explicit Busy(Kind kind) : kind_(kind) {}

  Kind kind_;
  std::chrono::seconds limit_{0};
  Reply refusal_;
};

// What the frame does before a route runs, in this order: read and check the JSON body
// (422 with `detail`), the window-only guard (403), the sign-in guard (401), the busy lock.
// The local-key gate has already run for every path under "/api/". `busy` has no default:
// every route says how it takes the busy lock.
struct RouteOptions {
  bool window_only = false;
  bool sign_in = false;
  Busy busy;
};

// Runs a piece of work holding the busy lock, as the route declared (for library code that
// holds it for part of its work only).
using BusySection = std::function<void(const std::function<void()>& work)>;

// One request as a route sees it.
class Call {
 public:
  Call(const Request& request, BridgeState& state, const Busy& busy, Json body, Json path, const RunWith& with)
      : request_(request), state_(state), busy_(busy), body_(std::move(body)), path_(std::move(path)), with_(with) {}

  BridgeState& state() { return state_; }
  // The checked body with its defaults; {} when the route declares none. Typed routes get
  // it already read into their request struct.
  const Json& body() const { return body_; }
  // The path parameters by name, as their declared types.
  const Json& path() const { return path_; }
  // A query parameter; `fallback` when absent.
  std::string query(const std::string& name, const std::string& fallback = "") const;
  // A request header; "" when absent.
  std::string header(const std::string& name) const { return request_.header(name); }
  // True when the request carries the per-run local key (not merely an admitted origin).
  bool has_local_key() const;
  // The request itself, for what the above does not cover (such as multipart files).
  const Request& request() const { return request_; }

  // Runs `work` holding the busy lock, waiting for it while a job holds it. Only for a route
  // declared Busy::waits_for_part() (std::logic_error otherwise); not re-entrant.
  template <class Work>
  auto holding_busy(Work&& work) -> decltype(work()) {
    std::unique_lock<BusyLock> held = take_part_lock();
    return work();
  }
  // holding_busy as a value, for library code below the route.
  BusySection busy_section();

  // The progress record of this route's job, for the job to report to.
  pipeline::ProgressRecord& progress() { return with_.progress; }
  // How far the job running now has come (this route's or another's): a copy taken under a
  // short lock, never waiting for that job.
  pipeline::Progress running_progress() const;

 private:
  std::unique_lock<BusyLock> take_part_lock();

  const Request& request_;
  BridgeState& state_;
  const Busy& busy_;
  Json body_;
  Json path_;
  const RunWith& with_;
};

using Handler = std::function<Reply(Call&)>;

// A request's route, past every check before it, ready to run: the handler bound to the
// request, and the busy policy the route declared. `run` may be called once; it turns what
// the handler throws into a reply as dispatch() does.
struct RouteRun {
  Busy busy;
  std::function<Reply(const RunWith&)> run;
};

// Runs `route` with `with` under its busy policy: waits for the lock (waits), or waits for it
// until `deadline` on `clock` and answers the route's refusal after (tries), or leaves it to
// the handler (waits for part, never). Blocks the calling thread while it waits.
Reply run_under_busy_policy(RouteRun& route, BusyLock& busy, const util::Clock& clock, double deadline, const RunWith& with);

// A route's body type: a struct with the schema it is checked against and the reading of a
// checked body into the struct, side by side:
//   static const Body& schema();
//   static T read(const Json& checked);
template <class T>
concept RequestBody = requires(const Json& checked) {
  { T::schema() } -> std::convertible_to<const Body&>;
  { T::read(checked) } -> std::convertible_to<T>;
};

// One line of the route table as a reader checks it.
struct RouteEntry {
  std::string method;
  std::string path;
  bool gated = false;  // behind the local-key gate
  std::string guard;   // "window", "sign-in" or "none"
  std::string busy;    // Busy::describe()
  bool operator==(const RouteEntry&) const = default;
};

// The bridge's route table. Paths are literal or carry parameters as "{name}" (a text) or
// "{name:int}" (a whole number, 422 otherwise). Routes are registered before the server
// binds and are read-only afterwards, so dispatching needs no lock.
class Routes {
 public:
  // A route without a body.
  void get(const std::string& path, RouteOptions options, Handler handler);
  void post(const std::string& path, RouteOptions options, Handler handler);
  // A route whose JSON body is read into `Typed` (checked against Typed::schema() first) and
  // handed to the handler: Reply(Call&, const Typed&).
  template <RequestBody Typed, class TypedHandler>
  void post(const std::string& path, RouteOptions options, TypedHandler handler) {
    add("POST", path, std::move(options), &Typed::schema(),
        [handler = std::move(handler)](Call& call) { return handler(call, Typed::read(call.body())); });
  }

  // A POST route whose multipart/form-data body arrives as the request's files.
  void upload(const std::string& path, RouteOptions options, Handler handler);

  // True when the route of `req` reads a body (JSON or an upload). Any other request's body
  // is never read: the frame refuses it before it arrives.
  bool takes_body(const Request& req) const;

  // The route of `req` (HEAD counts as GET) ready to run, or its refusal before it runs (405
  // when a route has that path but another method; 422, a guard's), or nothing when no route
  // has that path. Never waits for the busy lock; run_under_busy_policy does. `req` and
  // `state` must outlive the run.
  std::optional<std::variant<Reply, RouteRun>> prepare(const Request& req, BridgeState& state) const;

  // The registered routes in order: the table the route-table test pins.
  std::vector<RouteEntry> entries() const;
  // The declared JSON body of every route that reads one, by "METHOD path" (describe_body).
  Json body_schemas() const;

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
    const Body* body = nullptr;  // the fields of a JSON body; null: not read
    bool upload = false;         // reads a multipart body instead
    Handler handler;
  };

  void add(std::string method, const std::string& path, RouteOptions options, const Body* body, Handler handler);
  // The route for `path` and method (or with another method when `any_method`).
  const Route* find(const std::string& method, const std::string& path, bool any_method, Json& params,
                    std::vector<Problem>& problems) const;
  std::variant<Reply, RouteRun> check(const Route& route, const Request& req, BridgeState& state, Json params,
                                      std::vector<Problem> problems) const;

  std::vector<Route> routes_;
  std::unordered_map<std::string, size_t> literal_;  // "METHOD path" -> index in routes_
};

}  // namespace ov::bridge
