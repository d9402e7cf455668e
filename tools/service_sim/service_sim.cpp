/*
 * Runs the simulated service on an HTTP server in its own thread, next to a control API that
 * changes its behaviour while it runs. A service request goes through serve: it is logged, may be
 * answered or held by a fault set for its path, is then matched against the route table, and may
 * have its reply cut short. Control requests call the simulator's public methods, the same ones a
 * test calls directly. Impl::mutex guards faults and the call log, while data.mutex guards what
 * the routes serve.
 */
#include "service_sim.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <map>
#include <optional>
#include <stdexcept>
#include <thread>

#include "sim_state.h"

namespace ov::sim {
namespace {

// A hang never outlasts this, so a forgotten fault cannot keep a worker for ever.
constexpr std::chrono::minutes LONGEST_HANG{10};

const char* kind_name(ServiceFault::Kind kind) {
  switch (kind) {
    case ServiceFault::Kind::status: return "status";
    case ServiceFault::Kind::not_json: return "not_json";
    case ServiceFault::Kind::hang: return "hang";
    case ServiceFault::Kind::redirect: return "redirect";
    case ServiceFault::Kind::delay: return "delay";
    case ServiceFault::Kind::cut: return "cut";
  }
  // Reached only for a value outside the enumeration.
  return "status";
}

void answer_json(httplib::Response& res, const Json& body, int status = 200) {
  res.status = status;
  res.set_content(body.dump(), "application/json");
}

}  // namespace

Json ServiceFault::to_json() const {
  return Json{{"kind", kind_name(kind)}, {"status", status}, {"body", body}, {"ms", ms}};
}

// Names are compared without regard to case, as HTTP requires. When a header is repeated, the
// first one is returned.
std::string ServiceCall::header(const std::string& name) const {
  for (const auto& [k, v] : headers)
    if (k.size() == name.size() && std::equal(k.begin(), k.end(), name.begin(), [](char a, char b) {
          // tolower is undefined for negative values other than EOF, hence the casts.
          return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        }))
      return v;
  return "";
}

Json ServiceCall::to_json() const {
  Json h = Json::object();
  // A JSON object holds one value per name, so a repeated header shows its last value here, while
  // the headers member keeps all of them.
  for (const auto& [k, v] : headers) h[k] = v;
  Json p = Json::array();
  for (const auto& part : parts)
    p.push_back(Json{{"name", part.name}, {"filename", part.filename}, {"contentType", part.content_type}, {"size", part.size}});
  return Json{{"method", method}, {"path", path}, {"query", query}, {"body", body}, {"headers", h}, {"parts", p}};
}

Json ServiceSimulator::demo_user() {
  return Json{{"id", 7}, {"email", DEMO_EMAIL}, {"name", "Asha Rao"}, {"plan", "Professional"}};
}

// A missing kind means status, so a request naming only a path makes that path answer 500 with a
// simulated error. An unknown kind throws, which the control API reports as a 400.
ServiceFault ServiceFault::from_json(const Json& j) {
  std::string kind = j.value("kind", "status");
  ServiceFault fault;
  if (kind == "status")
    fault = with_status(j.value("status", 500), j.value("body", std::string(R"({"error":"Simulated failure."})")));
  else if (kind == "not_json")
    fault = not_json(j.value("status", 200));
  else if (kind == "hang")
    fault = hang();
  else if (kind == "redirect")
    fault = redirect(j.value("body", std::string("/")));
  else if (kind == "delay")
    fault = delay(j.value("ms", 500));
  else if (kind == "cut")
    fault = cut();
  else
    throw std::invalid_argument("unknown fault kind: " + kind);
  return fault;
}

// Everything the server threads share. The two mutexes are taken one after the other, not nested,
// so no lock order has to be kept between them.
struct ServiceSimulator::Impl {
  httplib::Server http;
  std::thread thread;
  int port = 0;

  ServiceData data;
  std::vector<ServiceRoute> routes;

  mutable std::mutex mutex;  // guards faults, calls and stopping
  // Must be notified after each change to faults or stopping, or a held request would not notice
  // until its time limit.
  std::condition_variable fault_changed;
  std::map<std::string, ServiceFault> faults;
  std::vector<ServiceCall> calls;
  bool stopping = false;

  // Returns a copy, so the caller can sleep or answer without holding the lock while another
  // thread changes the map.
  std::optional<ServiceFault> fault_for(const std::string& path) const {
    std::lock_guard<std::mutex> lock(mutex);
    auto it = faults.find(path);
    if (it == faults.end()) return std::nullopt;
    return it->second;
  }

  // Builds the whole record first and locks only for the append, so copying a large request does
  // not block other threads.
  void log_call(const httplib::Request& req) {
    ServiceCall call{req.method, req.path, "", req.is_multipart_form_data() ? "" : req.body,
                     req.get_header_value("Authorization"), std::chrono::system_clock::now(), {}, {}};
    for (const auto& [k, v] : req.headers) call.headers.emplace_back(k, v);
    // Only the size of an uploaded part is kept, not its content.
    for (const auto& [name, part] : req.files)
      call.parts.push_back(ReceivedPart{name, part.filename, part.content_type, part.content.size()});
    // The target still carries the query: "/api/conversions?limit=5" logs "limit=5". Without a
    // question mark the query stays empty.
    auto q = req.target.find('?');
    if (q != std::string::npos) call.query = req.target.substr(q + 1);
    std::lock_guard<std::mutex> lock(mutex);
    calls.push_back(std::move(call));
  }

  // Waits while `path` is switched to hang. True when the hang was cleared, false on stop.
  bool wait_out_hang(const std::string& path) {
    std::unique_lock<std::mutex> lock(mutex);
    // Looks the path up afresh on each wake-up, since the fault may have been erased or replaced
    // by another kind. Either one ends the wait.
    auto still_hanging = [&] {
      auto it = faults.find(path);
      return !stopping && it != faults.end() && it->second.kind == ServiceFault::Kind::hang;
    };
    // The lock is released while waiting, so the control call that clears the fault can get in. If
    // the time limit passes with the hang still set, the result is true as well and the route
    // answers normally.
    fault_changed.wait_for(lock, LONGEST_HANG, [&] { return !still_hanging(); });
    return !stopping;
  }

  // Answers from the fault when one applies; false when the route should answer normally.
  bool apply_fault(const httplib::Request& req, httplib::Response& res) {
    auto fault = fault_for(req.path);
    if (!fault) return false;
    switch (fault->kind) {
      case ServiceFault::Kind::status:
        res.status = fault->status;
        res.set_content(fault->body, "application/json");
        return true;
      case ServiceFault::Kind::not_json:
        res.status = fault->status;
        res.set_content("<html><body><h1>Bad gateway</h1></body></html>", "text/html");
        return true;
      case ServiceFault::Kind::redirect:
        // Here the fault's body is the target location, not reply text.
        res.set_redirect(fault->body, fault->status);
        return true;
      case ServiceFault::Kind::hang:
        // A cleared hang lets the request go on to its route, as if it had only been slow. On stop
        // it gets a 503 instead, so that its worker can finish.
        if (wait_out_hang(req.path)) return false;
        res.status = 503;
        return true;
      case ServiceFault::Kind::delay:
        // Only the start of the reply is delayed; the route then answers as usual.
        std::this_thread::sleep_for(std::chrono::milliseconds(fault->ms));
        return false;
      case ServiceFault::Kind::cut:
        return false;  // applied to the reply afterwards
    }
    return false;
  }

  // The reply as far as half its body, then the connection closes.
  static void break_off(httplib::Response& res) {
    // Shared ownership, because the provider runs after this function has returned and res.body
    // has been emptied.
    auto body = std::make_shared<std::string>(std::move(res.body));
    std::string type = res.get_header_value("Content-Type");
    res.body.clear();
    // Announces the full length but delivers half: for a 100-byte body the client is told 100,
    // receives 50, and then sees the connection close because the provider returns false.
    res.set_content_provider(body->size(), type.empty() ? "application/json" : type.c_str(),
                             [body](size_t, size_t, httplib::DataSink& sink) {
                               sink.write(body->data(), body->size() / 2);
                               return false;
                             });
  }

  bool path_matches(const ServiceRoute& route, const std::string& path) const {
    switch (route.match) {
      case ServiceRoute::Match::exact: return path == route.path;
      // Needs at least one character after the prefix, so "/api/conversions/" alone does not
      // match.
      case ServiceRoute::Match::prefix: return path.size() > route.path.size() && path.starts_with(route.path);
      case ServiceRoute::Match::config_path: {
        // Released on return, before the route's handler runs. The handlers lock this same mutex,
        // which is not recursive.
        std::lock_guard<std::mutex> lock(data.mutex);
        const Json& member = data.config.is_object() ? data.config.value(route.path, Json()) : Json();
        std::string configured = member.is_string() ? member.get<std::string>() : "";
        // Read on every request, so a changed loginPath takes effect at once. A missing, empty or
        // non-string setting selects the fallback; a configured path replaces the fallback rather
        // than adding to it.
        return path == (configured.empty() ? route.fallback : configured);
      }
    }
    return false;
  }

  void serve(const httplib::Request& req, httplib::Response& res) {
    // Logged before any fault applies, so calls that failed or hung are counted too.
    log_call(req);
    if (apply_fault(req, res)) return;
    const ServiceRoute* found = nullptr;
    // The first match wins, so the order of the table decides between overlapping routes.
    for (const ServiceRoute& route : routes)
      if (route.method == req.method && path_matches(route, req.path)) {
        found = &route;
        break;
      }
    if (!found) {
      answer_json(res, Json{{"error", "Not found."}}, 404);
    } else {
      found->handle(req, res, data);
    }
    // Looked up again after the handler, so a cut set while the request was being handled still
    // applies. The handler's effects, such as a stored conversion, remain although the client gets
    // only half the reply.
    auto fault = fault_for(req.path);
    if (fault && fault->kind == ServiceFault::Kind::cut) break_off(res);
  }

  // One handler per method in front of every service route, so that routes may follow the
  // configuration (loginPath, sessionPath) and carry ids in their paths. Installed after the
  // control API, which is matched first.
  void install_service_routes() {
    routes = all_service_routes();
    auto handler = [this](const httplib::Request& req, httplib::Response& res) { serve(req, res); };
    http.Get(R"(/.*)", handler);
    http.Post(R"(/.*)", handler);
  }

  // The handlers keep a reference to sim, so it must stay at the same address for as long as the
  // server can run.
  void install_control_routes(ServiceSimulator& sim) {
    auto body_of = [](const httplib::Request& req) {
      // An empty body counts as an empty object, so calls whose settings are all optional can be
      // sent without one.
      Json j = Json::parse(req.body.empty() ? "{}" : req.body, nullptr, false);
      if (j.is_discarded()) throw std::invalid_argument("the body is not JSON");
      return j;
    };
    http.Get("/_sim/config", [&sim](const httplib::Request&, httplib::Response& res) { answer_json(res, sim.config()); });
    http.Post("/_sim/config", [&sim, body_of](const httplib::Request& req, httplib::Response& res) {
      sim.set_config(body_of(req));
      answer_json(res, Json{{"ok", true}});
    });
    http.Post("/_sim/content", [&sim, body_of](const httplib::Request& req, httplib::Response& res) {
      sim.set_content(body_of(req));
      answer_json(res, Json{{"ok", true}});
    });
    http.Post("/_sim/fault", [&sim, body_of](const httplib::Request& req, httplib::Response& res) {
      Json j = body_of(req);
      // The fault is parsed before set_fault runs, so a bad description leaves the existing faults
      // alone.
      sim.set_fault(j.value("path", std::string()), ServiceFault::from_json(j));
      answer_json(res, Json{{"ok", true}});
    });
    http.Post("/_sim/clear-faults", [&sim, body_of](const httplib::Request& req, httplib::Response& res) {
      Json j = body_of(req);
      // With a path, only that fault is cleared; without one, all are.
      if (j.contains("path"))
        sim.clear_fault(j.value("path", std::string()));
      else
        sim.clear_faults();
      answer_json(res, Json{{"ok", true}});
    });
    http.Get("/_sim/calls", [&sim](const httplib::Request&, httplib::Response& res) {
      Json list = Json::array();
      for (const auto& c : sim.calls()) list.push_back(c.to_json());
      answer_json(res, list);
    });
    http.Post("/_sim/accounts", [&sim, body_of](const httplib::Request& req, httplib::Response& res) {
      Json j = body_of(req);
      // at() throws when email or password is missing, while a missing user becomes an object
      // holding just the email.
      sim.add_account(j.at("email").get<std::string>(), j.at("password").get<std::string>(),
                      j.value("user", Json{{"email", j.at("email")}}));
      answer_json(res, Json{{"ok", true}});
    });
    http.Post("/_sim/revoke", [&sim](const httplib::Request&, httplib::Response& res) {
      sim.revoke_sessions();
      answer_json(res, Json{{"ok", true}});
    });
    http.Post("/_sim/connector", [&sim, body_of](const httplib::Request& req, httplib::Response& res) {
      sim.set_connector_url(body_of(req).at("url").get<std::string>());
      answer_json(res, Json{{"ok", true}});
    });
    http.Post("/_sim/conversion-result", [&sim, body_of](const httplib::Request& req, httplib::Response& res) {
      sim.set_conversion_result(body_of(req));
      answer_json(res, Json{{"ok", true}});
    });
    http.Post("/_sim/conversions", [&sim, body_of](const httplib::Request& req, httplib::Response& res) {
      answer_json(res, Json{{"ok", true}, {"id", sim.add_conversion(body_of(req))}});
    });
    http.Post("/_sim/detail", [&sim, body_of](const httplib::Request& req, httplib::Response& res) {
      Json j = body_of(req);
      sim.set_detail_shape(j.value("wrapped", false), j.value("rows", true));
      answer_json(res, Json{{"ok", true}});
    });
    http.Post("/_sim/reset", [&sim](const httplib::Request&, httplib::Response& res) {
      sim.reset();
      answer_json(res, Json{{"ok", true}});
    });
    // Installed for the whole server, so it also covers service routes. Bad JSON, a missing member
    // or an unknown fault kind becomes a 400 with the exception's text.
    http.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
      std::string what = "failed";
      try {
        std::rethrow_exception(ep);
      } catch (const std::exception& e) {
        what = e.what();
      } catch (...) {
      }
      answer_json(res, Json{{"ok", false}, {"error", what}}, 400);
    });
  }
};

ServiceSimulator::ServiceSimulator() : impl_(std::make_unique<Impl>()) {
  reset_data(impl_->data);
  // A hang or delay fault occupies its worker for as long as it lasts. Sixteen leave room for
  // other requests, among them the control call that clears the hang.
  impl_->http.new_task_queue = [] { return new httplib::ThreadPool(16); };
  // Must come before the service routes: their catch-all patterns match every path, and the server
  // tries handlers in the order they were added.
  impl_->install_control_routes(*this);
  impl_->install_service_routes();
}

ServiceSimulator::~ServiceSimulator() { stop(); }

void ServiceSimulator::start(int port) {
  if (impl_->thread.joinable()) throw std::runtime_error("the service simulator is running already");
  // Binding happens on the caller's thread, so a port in use is reported as an exception here.
  // Port 0 takes a free port, and the number actually bound is what port() and base_url() report.
  int bound = port == 0 ? impl_->http.bind_to_any_port("127.0.0.1")
                        : (impl_->http.bind_to_port("127.0.0.1", port) ? port : -1);
  if (bound <= 0) throw std::runtime_error("service simulator: cannot listen on port " + std::to_string(port));
  impl_->port = bound;
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // Cleared before the server thread starts, so hang faults work again after an earlier stop().
    impl_->stopping = false;
  }
  impl_->thread = std::thread([this] { impl_->http.listen_after_bind(); });
  while (!impl_->http.is_running()) std::this_thread::sleep_for(std::chrono::microseconds(50));
}

// Can be called repeatedly, or without start(): a thread that is not joinable is skipped. The
// destructor relies on this.
void ServiceSimulator::stop() {
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // Hung requests must be released before the join below, because the server thread waits for
    // its workers to finish.
    impl_->stopping = true;
  }
  impl_->fault_changed.notify_all();
  if (impl_->thread.joinable()) {
    impl_->http.stop();
    impl_->thread.join();
  }
}

int ServiceSimulator::port() const { return impl_->port; }

std::string ServiceSimulator::base_url() const { return "http://127.0.0.1:" + std::to_string(impl_->port); }

void ServiceSimulator::set_config(const Json& config) {
  std::lock_guard<std::mutex> lock(impl_->data.mutex);
  impl_->data.config = config;
}

Json ServiceSimulator::config() const {
  std::lock_guard<std::mutex> lock(impl_->data.mutex);
  return impl_->data.config;
}

void ServiceSimulator::set_content(const Json& reply) {
  std::lock_guard<std::mutex> lock(impl_->data.mutex);
  impl_->data.content = reply;
}

Json ServiceSimulator::content() const {
  std::lock_guard<std::mutex> lock(impl_->data.mutex);
  return impl_->data.content;
}

void ServiceSimulator::add_account(const std::string& email, const std::string& password, const Json& user) {
  std::lock_guard<std::mutex> lock(impl_->data.mutex);
  impl_->data.accounts[email] = SimAccount{password, user};
}

void ServiceSimulator::revoke_sessions() {
  std::lock_guard<std::mutex> lock(impl_->data.mutex);
  impl_->data.sessions.clear();
}

void ServiceSimulator::set_connector_url(const std::string& url) {
  std::lock_guard<std::mutex> lock(impl_->data.mutex);
  impl_->data.connector_url = url;
}

void ServiceSimulator::set_conversion_result(const Json& reply) {
  std::lock_guard<std::mutex> lock(impl_->data.mutex);
  impl_->data.conversion_result = reply;
}

long long ServiceSimulator::add_conversion(Json record) {
  std::lock_guard<std::mutex> lock(impl_->data.mutex);
  // A supplied id is kept and does not advance the counter. Otherwise the record takes the next
  // number, from the same sequence that uploads use.
  if (!record.contains("id")) record["id"] = impl_->data.next_conversion_id++;
  // An id that is not an integer is stored as given, but 0 is returned for it.
  const long long id = record["id"].is_number_integer() ? record["id"].get<long long>() : 0;
  impl_->data.history.push_back(std::move(record));
  return id;
}

long long ServiceSimulator::add_converted_sample(const std::string& file_name) {
  const Json sample = sample_conversion();
  Json metadata = sample["metadata"];
  // Moves the tables inside metadata, the layout in which an upload is stored, so the list and
  // detail routes treat both alike.
  metadata["smartData"] = sample["smartData"];
  metadata["rawData"] = sample["rawData"];
  return add_conversion(Json{{"fileName", file_name},
                             {"bankName", sample["metadata"]["bankName"]},
                             {"pageCount", sample["pagesProcessed"]},
                             {"status", "completed"},
                             {"createdAt", "2024-10-02T09:30:00Z"},
                             {"metadata", metadata}});
}

void ServiceSimulator::set_detail_shape(bool wrapped, bool with_rows) {
  std::lock_guard<std::mutex> lock(impl_->data.mutex);
  impl_->data.detail_wrapped = wrapped;
  impl_->data.detail_rows = with_rows;
}

void ServiceSimulator::set_fault(const std::string& path, const ServiceFault& fault) {
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->faults[path] = fault;
  }
  // Wakes held requests because the new fault may replace a hang, which releases them. Notifying
  // after unlocking lets them take the mutex at once.
  impl_->fault_changed.notify_all();
}

void ServiceSimulator::clear_fault(const std::string& path) {
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->faults.erase(path);
  }
  impl_->fault_changed.notify_all();
}

void ServiceSimulator::clear_faults() {
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->faults.clear();
  }
  impl_->fault_changed.notify_all();
}

// Returns a snapshot, so the caller can walk it while requests go on being logged.
std::vector<ServiceCall> ServiceSimulator::calls() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->calls;
}

int ServiceSimulator::count_calls(const std::string& path) const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  int n = 0;
  // The comparison adds 1 for each match. Logged paths have no query, so the argument must not
  // have one either.
  for (const auto& c : impl_->calls) n += c.path == path;
  return n;
}

void ServiceSimulator::clear_calls() {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->calls.clear();
}

// Faults go first, which also releases hung requests. Each step takes its own lock, so requests
// served meanwhile may see a partly reset state. The server keeps running on its port.
void ServiceSimulator::reset() {
  clear_faults();
  clear_calls();
  reset_data(impl_->data);
}

}  // namespace ov::sim
