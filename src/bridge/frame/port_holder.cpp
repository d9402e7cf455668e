#include "bridge/frame/port_holder.h"

#include <microhttpd.h>

#include <stdexcept>

#include "platform/listen_socket.h"
#include "util/json.h"

namespace ov::bridge {
namespace {

// Connections it keeps at once, each for a few seconds at most: a second copy's start asks once.
constexpr unsigned MAX_CONNECTIONS = 32;
constexpr unsigned SILENCE_SECONDS = 5;

MHD_Result answer(void*, MHD_Connection* connection, const char*, const char*, const char*, const char*,
                  size_t* upload_size, void** context) {
  // Answered on the headers, before any body; the server then closes the connection.
  static_cast<void>(upload_size);
  static_cast<void>(context);
  // The bridge's own form of a refusal.
  static const std::string body = Json{{"ok", false}, {"error", COMMAND_RUNNING}}.dump();
  MHD_Response* response =
      MHD_create_response_from_buffer(body.size(), const_cast<char*>(body.data()), MHD_RESPMEM_MUST_COPY);
  if (!response) return MHD_NO;
  MHD_add_response_header(response, "Content-Type", "application/json");
  MHD_add_response_header(response, "Connection", "close");
  const MHD_Result queued = MHD_queue_response(connection, 503, response);
  MHD_destroy_response(response);
  return queued;
}

}  // namespace

struct PortHolder::Http {
  MHD_Daemon* daemon = nullptr;
  std::intptr_t socket = platform::NO_SOCKET;

  // The socket is handed back before the server stops, so it is closed here once.
  ~Http() {
    if (daemon) {
      MHD_quiesce_daemon(daemon);
      MHD_stop_daemon(daemon);
    }
    if (socket != platform::NO_SOCKET) platform::close_socket(socket);
  }
};

PortHolder::PortHolder(const std::string& host, int port) : http_(std::make_unique<Http>()) {
  http_->socket = platform::open_listen_socket(host.c_str(), port);
  if (http_->socket == platform::NO_SOCKET)
    throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port));
  port_ = platform::socket_port(http_->socket);
  http_->daemon = MHD_start_daemon(MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_AUTO | MHD_USE_ITC, 0, nullptr, nullptr, &answer,
                                   nullptr, MHD_OPTION_LISTEN_SOCKET, static_cast<MHD_socket>(http_->socket),
                                   MHD_OPTION_CONNECTION_LIMIT, MAX_CONNECTIONS, MHD_OPTION_CONNECTION_TIMEOUT,
                                   SILENCE_SECONDS, MHD_OPTION_END);
  if (!http_->daemon) throw std::runtime_error("cannot answer on " + host + ":" + std::to_string(port));
}

PortHolder::~PortHolder() = default;

}  // namespace ov::bridge
