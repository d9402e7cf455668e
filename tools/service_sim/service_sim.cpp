#include "service_sim.h"

#include <httplib.h>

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
  }
  return "status";
}

void answer_json(httplib::Response& res, const Json& body, int status = 200) {
  res.status = status;
  res.set_content(body.dump(), "application/json");
}

}  // namespace

Json ServiceFault::to_json() const { return Json{{"kind", kind_name(kind)}, {"status", status}, {"body", body}}; }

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
  else
    throw std::invalid_argument("unknown fault kind: " + kind);
  return fault;
}

struct ServiceSimulator::Impl {
  httplib::Server http;
  std::thread thread;
  int port = 0;

  ServiceData data;

  mutable std::mutex mutex;  // guards faults, calls and stopping
  std::condition_variable fault_changed;
  std::map<std::string, ServiceFault> faults;
  std::vector<ServiceCall> calls;
  bool stopping = false;

  std::optional<ServiceFault> fault_for(const std::string& path) const {
    std::lock_guard<std::mutex> lock(mutex);
    auto it = faults.find(path);
    if (it == faults.end()) return std::nullopt;
    return it->second;
  }

  void log_call(const httplib::Request& req) {
    ServiceCall call{req.method, req.path, "", req.body, req.get_header_value("Authorization"),
                     std::chrono::system_clock::now()};
    auto q = req.target.find('?');
    if (q != std::string::npos) call.query = req.target.substr(q + 1);
    std::lock_guard<std::mutex> lock(mutex);
    calls.push_back(std::move(call));
  }

  // Waits while `path` is switched to hang. True when the hang was cleared, false on stop.
  bool wait_out_hang(const std::string& path) {
    std::unique_lock<std::mutex> lock(mutex);
    auto still_hanging = [&] {
      auto it = faults.find(path);
      return !stopping && it != faults.end() && it->second.kind == ServiceFault::Kind::hang;
    };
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
        res.set_redirect(fault->body, fault->status);
        return true;
      case ServiceFault::Kind::hang:
        if (wait_out_hang(req.path)) return false;
        res.status = 503;
        return true;
    }
    return false;
  }

  void install_service_routes() {
    for (ServiceRoute route : all_service_routes()) {
      auto handler = [this, handle = route.handle](const httplib::Request& req, httplib::Response& res) {
        log_call(req);
        if (!apply_fault(req, res)) handle(req, res, data);
      };
      if (route.method == "GET")
        http.Get(route.path, handler);
      else
        http.Post(route.path, handler);
    }
  }

  void install_control_routes(ServiceSimulator& sim) {
    auto body_of = [](const httplib::Request& req) {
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
      sim.set_fault(j.value("path", std::string()), ServiceFault::from_json(j));
      answer_json(res, Json{{"ok", true}});
    });
    http.Post("/_sim/clear-faults", [&sim, body_of](const httplib::Request& req, httplib::Response& res) {
      Json j = body_of(req);
      if (j.contains("path"))
        sim.clear_fault(j.value("path", std::string()));
      else
        sim.clear_faults();
      answer_json(res, Json{{"ok", true}});
    });
    http.Get("/_sim/calls", [&sim](const httplib::Request&, httplib::Response& res) {
      Json list = Json::array();
      for (const auto& c : sim.calls())
        list.push_back(Json{{"method", c.method}, {"path", c.path}, {"query", c.query}, {"body", c.body}});
      answer_json(res, list);
    });
    http.Post("/_sim/reset", [&sim](const httplib::Request&, httplib::Response& res) {
      sim.reset();
      answer_json(res, Json{{"ok", true}});
    });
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
  impl_->http.new_task_queue = [] { return new httplib::ThreadPool(16); };
  impl_->install_service_routes();
  impl_->install_control_routes(*this);
}

ServiceSimulator::~ServiceSimulator() { stop(); }

void ServiceSimulator::start(int port) {
  if (impl_->thread.joinable()) throw std::runtime_error("the service simulator is running already");
  int bound = port == 0 ? impl_->http.bind_to_any_port("127.0.0.1")
                        : (impl_->http.bind_to_port("127.0.0.1", port) ? port : -1);
  if (bound <= 0) throw std::runtime_error("service simulator: cannot listen on port " + std::to_string(port));
  impl_->port = bound;
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->stopping = false;
  }
  impl_->thread = std::thread([this] { impl_->http.listen_after_bind(); });
  while (!impl_->http.is_running()) std::this_thread::sleep_for(std::chrono::microseconds(50));
}

void ServiceSimulator::stop() {
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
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

void ServiceSimulator::set_fault(const std::string& path, const ServiceFault& fault) {
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->faults[path] = fault;
  }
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

std::vector<ServiceCall> ServiceSimulator::calls() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->calls;
}

int ServiceSimulator::count_calls(const std::string& path) const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  int n = 0;
  for (const auto& c : impl_->calls) n += c.path == path;
  return n;
}

void ServiceSimulator::clear_calls() {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->calls.clear();
}

void ServiceSimulator::reset() {
  clear_faults();
  clear_calls();
  reset_data(impl_->data);
}

}  // namespace ov::sim
