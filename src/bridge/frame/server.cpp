#include "bridge/frame/server.h"

#include <httplib.h>

#include <chrono>
#include <stdexcept>

#include "bridge/bridge_state.h"
#include "bridge/frame/json_text.h"
#include "bridge/frame/log.h"
#include "bridge/frame/answer.h"
#include "bridge/frame/gate.h"
#include "bridge/routes/route_table.h"
#include "bridge/frame/static_files.h"
#include "platform/listen_socket.h"

namespace ov::bridge {
namespace {

using httplib::Server;

// httplib's server with its listening socket in reach, to widen the socket's queue.
class ListeningServer final : public Server {
 public:
  socket_t listening_socket() const { return svr_sock_; }
};

// The message of an answer the HTTP layer made itself (malformed request, body too large).
const char* transport_message(int status) {
  switch (status) {
    case 404: return "Not found.";
    case 405: return "Method not allowed.";
    case 413: return "The request is too large.";
    case 414: return "The request address is too long.";
    default: return "The request could not be read.";
  }
}

// True when the request has a body that the server has not read (the refusal leaves it in
// the connection, which must then close rather than read it as the next request).
bool has_unread_body(const httplib::Request& req) {
  std::string length = req.get_header_value("Content-Length");
  return (!length.empty() && length != "0") || req.has_header("Transfer-Encoding");
}

// The frame's copy of a request read by httplib.
Request req_of(const httplib::Request& http) {
  Request req;
  req.method = http.method;
  req.path = http.path;
  for (const auto& [name, value] : http.headers) req.headers.emplace_back(name, value);
  for (const auto& [name, value] : http.params) req.params.emplace_back(name, value);
  req.body = http.body;
  for (const auto& [name, file] : http.files) req.files.emplace_back(name, UploadedFile{file.filename, file.content_type, file.content});
  return req;
}

void write_reply(const Reply& reply, httplib::Response& res) {
  res.status = reply.status;
  for (const auto& [name, value] : reply.headers) res.set_header(name.c_str(), value);
  if (reply.text && reply.text->empty() && reply.content_type.empty())
    return;
  if (reply.text)
    res.set_content(*reply.text, reply.content_type.c_str());
  else
    res.set_content(dump_json(reply.json), "application/json");
}

}  // namespace

BridgeServer::BridgeServer(BridgeState& state, ServerOptions options)
    : state_(state), options_(options), refresher_(state, options.refresh_interval), http_(std::make_unique<ListeningServer>()) {
  install_pipeline();
  add_all_routes(routes_);
  add_account_refresh(refresher_);
}

BridgeServer::~BridgeServer() { stop(); }

void BridgeServer::install_pipeline() {
  Server& http = *http_;
  size_t workers = options_.workers;
  http.new_task_queue = [workers] { return new httplib::ThreadPool(workers); };
  http.set_payload_max_length(options_.max_payload);
  http.set_keep_alive_max_count(100);
  http.set_tcp_nodelay(true);
  http.set_socket_options([](socket_t sock) { platform::set_listen_socket_options(static_cast<std::intptr_t>(sock)); });

  http.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    const Request request = req_of(req);
    if (!refused_at_gate(request)) return Server::HandlerResponse::Unhandled;
    write_reply(answer_request(request, routes_, state_), res);
    if (has_unread_body(req)) res.set_header("Connection", "close");
    return Server::HandlerResponse::Handled;
  });

  http.set_error_handler(Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
    if (!res.body.empty()) return Server::HandlerResponse::Unhandled;
    res.set_content(dump_json(Json{{"ok", false}, {"error", transport_message(res.status)}}), "application/json");
    return Server::HandlerResponse::Handled;
  }));

  http.set_exception_handler([](const httplib::Request& req, httplib::Response& res, std::exception_ptr) {
    log_warning(req.method + " " + req.path + " failed outside its route");
    res.status = 500;
    res.set_content(dump_json(Json{{"ok", false}, {"error", "Something went wrong inside the connector. Please try again."}}),
                    "application/json");
  });

  // Paths only, never the query: the window's address carries the local key there.
  http.set_logger([](const httplib::Request& req, const httplib::Response& res) {
    if (info_logging()) log_info(req.method + " " + req.path + " " + std::to_string(res.status));
  });
}

// Registered last, so that every route wins over the files of the UI folder.
void BridgeServer::install_fallbacks() {
  Server& http = *http_;
  auto answer = [this](const httplib::Request& req, httplib::Response& res) {
    write_reply(answer_request(req_of(req), routes_, state_), res);
  };
  http.Get(".*", answer);
  http.Post(".*", answer);
  http.Put(".*", answer);
  http.Delete(".*", answer);
  http.Patch(".*", answer);
  http.Options(".*", answer);
}

int BridgeServer::bind(const std::string& host, int port) {
  if (bound_) throw std::logic_error("the bridge is bound already");
  install_fallbacks();
  int bound = port == 0 ? http_->bind_to_any_port(host) : (http_->bind_to_port(host, port) ? port : -1);
  if (bound <= 0) throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port));
  platform::widen_listen_backlog(static_cast<std::intptr_t>(static_cast<ListeningServer&>(*http_).listening_socket()));
  port_ = bound;
  bound_ = true;
  return bound;
}

void BridgeServer::before_serving() {
  if (!bound_) throw std::logic_error("bind the bridge before starting it");
  state_.on_server_start();
  if (options_.refresher) refresher_.start();
}

void BridgeServer::start() {
  before_serving();
  thread_ = std::thread([this] { http_->listen_after_bind(); });
  // Until the loop runs, stop() could not reach it; the wait is a few microseconds.
  while (!http_->is_running()) std::this_thread::sleep_for(std::chrono::microseconds(50));
}

void BridgeServer::run() {
  before_serving();
  http_->listen_after_bind();
}

void BridgeServer::request_stop() {
  refresher_.request_stop();
  if (bound_ && !stop_requested_.exchange(true)) http_->stop();
}

void BridgeServer::stop() {
  request_stop();
  refresher_.stop();
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

}  // namespace ov::bridge
