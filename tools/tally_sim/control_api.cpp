/*
 * Translates HTTP requests with JSON bodies into calls on a TallySimulator and its answers back
 * into JSON. The constructor registers the routes, start binds the port and serves on a thread of
 * its own, and stop ends that thread. Each route runs inside guarded, so a handler reports bad
 * input just by throwing. Handlers run outside the caller's thread and reach the simulator through
 * a reference, so it has to outlive the server.
 */
#include "control_api.h"

#include <httplib.h>

#include <regex>
#include <stdexcept>

#include "tally_sim.h"

namespace ov::sim {

namespace {

using httplib::Request;
using httplib::Response;

void send_json(Response& res, const Json& body, int status = 200) {
  res.status = status;
  res.set_content(body.dump(), "application/json");
}

// An empty body counts as {}, so routes whose members are all optional can be called without one.
// Parsing runs with exceptions off, which lets broken JSON and a non-object such as [1] end in the
// same message.
Json body_of(const Request& req) {
  if (req.body.empty()) return Json::object();
  Json j = Json::parse(req.body, nullptr, false);
  if (j.is_discarded() || !j.is_object()) throw std::invalid_argument("the body must be a JSON object");
  return j;
}

Json logged_to_json(const LoggedRequest& r) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(r.time.time_since_epoch()).count();
  return Json{{"kind", kind_name(r.kind)}, {"id", r.id},     {"company", r.company},
              {"method", r.method},       {"body", r.body}, {"timeMs", ms}};
}

// Wraps a route so that bad input answers 400 and an unknown company 404, as JSON.
template <typename F>
httplib::Server::Handler guarded(F route) {
  // Captured by value, because the server keeps the handler long after add_routes has returned.
  return [route](const Request& req, Response& res) {
    try {
      // std::out_of_range has to be caught before its base std::exception. A member missing in
      // Json::at throws the JSON library's own type instead, and so answers 400.
      route(req, res);
    } catch (const std::out_of_range& e) {
      send_json(res, Json{{"ok", false}, {"error", e.what()}}, 404);
    } catch (const std::exception& e) {
      send_json(res, Json{{"ok", false}, {"error", e.what()}}, 400);
    }
  };
}

const Json kOk = Json{{"ok", true}};

}  // namespace

ControlServer::ControlServer(TallySimulator& sim) : sim_(sim), server_(std::make_unique<httplib::Server>()) {
  add_routes();
}

ControlServer::~ControlServer() { stop(); }

void ControlServer::start(int port) {
  // bind_to_port only tells whether it worked, so its result is turned into the port or -1 to
  // match bind_to_any_port. Binding in the caller's thread lets start throw on failure and leaves
  // port() valid on return.
  port_ = port == 0 ? server_->bind_to_any_port("127.0.0.1") : (server_->bind_to_port("127.0.0.1", port) ? port : -1);
  if (port_ <= 0) throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port) + " for control");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
}

void ControlServer::stop() {
  // Returns at once before start and on a second call; otherwise the server has to stop first, or
  // join would wait for ever.
  if (!thread_.joinable()) return;
  server_->stop();
  thread_.join();
}

void ControlServer::add_routes() {
  httplib::Server& s = *server_;
  s.Get("/status", guarded([this](const Request&, Response& res) { send_json(res, sim_.status()); }));

  s.Post("/fixture", guarded([this](const Request& req, Response& res) {
    Json body = body_of(req);
    // The first member present decides: an inline fixture, then a name, then a path. With none of
    // them, at throws and the answer is 400.
    if (body.contains("fixture")) {
      sim_.load_fixture(body["fixture"]);
    } else if (body.contains("name")) {
      std::string name = body["name"].get<std::string>();
      // The whole name must fit, so "a.b" or an empty name answers 400.
      if (!std::regex_match(name, std::regex("[A-Za-z0-9_-]+"))) throw std::invalid_argument("bad fixture name");
      sim_.load_fixture_file(TallySimulator::fixture_path(name));
    } else {
      sim_.load_fixture_file(body.at("path").get<std::string>());
    }
    send_json(res, kOk);
  }));

  s.Post("/company", guarded([this](const Request& req, Response& res) {
    sim_.set_current_company(body_of(req).value("name", std::string()));
    send_json(res, kOk);
  }));
  s.Post("/company/loaded", guarded([this](const Request& req, Response& res) {
    Json body = body_of(req);
    sim_.set_company_loaded(body.at("name").get<std::string>(), body.value("loaded", true));
    send_json(res, kOk);
  }));
  s.Post("/period", guarded([this](const Request& req, Response& res) {
    Json body = body_of(req);
    sim_.set_period(body.at("company").get<std::string>(), body.at("from").get<std::string>(),
                    body.at("to").get<std::string>());
    send_json(res, kOk);
  }));
  s.Post("/educational", guarded([this](const Request& req, Response& res) {
    // Left out, on counts as true, so an empty body switches the mode on.
    sim_.set_educational_mode(body_of(req).value("on", true));
    send_json(res, kOk);
  }));

  s.Get("/faults", guarded([this](const Request&, Response& res) {
    Json list = Json::array();
    for (const Fault& f : sim_.faults()) list.push_back(f.to_json());
    send_json(res, list);
  }));
  s.Post("/faults", guarded([this](const Request& req, Response& res) {
    sim_.set_fault(Fault::from_json(body_of(req)));
    send_json(res, kOk);
  }));
  s.Delete("/faults", guarded([this](const Request&, Response& res) {
    sim_.clear_faults();
    send_json(res, kOk);
  }));
  s.Delete(R"(/faults/([a-z0-9_]+))", guarded([this](const Request& req, Response& res) {
    sim_.clear_fault(fault_from_name(req.matches[1]));
    send_json(res, kOk);
  }));

  s.Get("/books", guarded([this](const Request& req, Response& res) {
    std::string company = req.has_param("company") ? req.get_param_value("company") : sim_.current_company();
    send_json(res, sim_.books(company));
  }));

  s.Post("/vouchers/edit", guarded([this](const Request& req, Response& res) {
    Json body = body_of(req);
    std::string company = body.value("company", sim_.current_company());
    sim_.edit_voucher(company, body.at("remoteId").get<std::string>(), body.value("changes", Json::object()),
                      body.value("afterNextRead", false));
    send_json(res, kOk);
  }));

  s.Get("/requests", guarded([this](const Request&, Response& res) {
    Json list = Json::array();
    for (const LoggedRequest& r : sim_.requests()) list.push_back(logged_to_json(r));
    send_json(res, list);
  }));
  s.Get("/requests/count", guarded([this](const Request& req, Response& res) {
    RequestKind kind = kind_from_name(req.get_param_value("kind"));
    // An id given as empty still counts as given; only leaving it out selects the count by kind
    // alone.
    int count = req.has_param("id") ? sim_.count_requests(kind, req.get_param_value("id")) : sim_.count_requests(kind);
    send_json(res, Json{{"count", count}});
  }));
  s.Delete("/requests", guarded([this](const Request&, Response& res) {
    sim_.clear_requests();
    send_json(res, kOk);
  }));

  s.Post("/reset", guarded([this](const Request&, Response& res) {
    sim_.reset();
    send_json(res, kOk);
  }));
}

}  // namespace ov::sim
