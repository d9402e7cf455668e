#include "bridge/frame/server.h"

#include <microhttpd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <charconv>
#include <mutex>
#include <optional>
#include <stdexcept>

#include "bridge/bridge_state.h"
#include "bridge/frame/answer.h"
#include "bridge/frame/connection_watch.h"
#include "bridge/frame/gate.h"
#include "bridge/frame/job_sequence.h"
#include "bridge/frame/json_text.h"
#include "bridge/frame/log.h"
#include "bridge/frame/worker_pool.h"
#include "platform/listen_socket.h"
#include "platform/memory.h"
#include "util/hex.h"

namespace ov::bridge {
namespace {

// A request or answer at least this large leaves its worker's allocator holding its peak;
// the memory goes back to the system after it.
constexpr size_t LARGE_EXCHANGE = size_t(1) << 20;
// Multipart bodies are read in pieces of this size.
constexpr size_t MULTIPART_BUFFER = 64 * 1024;
// Seconds a connection may stay silent while a request's body arrives.
constexpr unsigned BODY_SILENCE_SECONDS = 30;
// Connections the HTTP library takes beyond ServerOptions::max_connections: the watch ends
// one waiting connection for each that passes the bound, and the library must not turn the
// newcomer away before it can.
constexpr size_t ROOM_TO_MAKE_ROOM = 64;
// Largest body read (and dropped) where the route takes none.
constexpr size_t IGNORED_BODY = 8 * 1024;

// Bytes of request bodies held across all connections, reserved before they are read.
class BodyBudget {
 public:
  explicit BodyBudget(size_t limit) : limit_(limit) {}
  bool reserve(size_t bytes) {
    size_t used = used_.load();
    do {
      if (bytes > limit_ - used) return false;
    } while (!used_.compare_exchange_weak(used, used + bytes));
    return true;
  }
  void release(size_t bytes) { used_.fetch_sub(bytes); }

 private:
  const size_t limit_;
  std::atomic<size_t> used_{0};
};

// One request on its way through the server: read, answered on a worker, then sent.
struct Exchange {
  Request request;
  MHD_PostProcessor* multipart = nullptr;
  size_t received = 0;
  bool discarding = false;  // over the body limit: read to its end and dropped, then 413
  bool ignoring = false;    // a small body where the route takes none: read and dropped
  BodyBudget* budget = nullptr;
  size_t reserved = 0;  // of `budget`, for the body
  bool submitted = false;
  bool large = false;          // a large body or answer: its memory goes back once it is sent
  std::optional<Reply> reply;  // set once, by the worker or by the server itself

  ~Exchange() {
    if (multipart) MHD_destroy_post_processor(multipart);
    release_body();
  }
  // Reserves room for the body up to `size` bytes in all; false when the budget has none.
  bool reserve_body(size_t size) {
    if (size <= reserved) return true;
    if (!budget->reserve(size - reserved)) return false;
    reserved = size;
    return true;
  }
  void release_body() {
    if (budget && reserved) budget->release(reserved);
    reserved = 0;
  }
};

MHD_Result add_value(void* cls, MHD_ValueKind, const char* key, const char* value) {
  auto* into = static_cast<std::vector<std::pair<std::string, std::string>>*>(cls);
  into->emplace_back(key ? key : "", value ? value : "");
  return MHD_YES;
}

// One piece of a multipart body: a new part starts at offset 0.
MHD_Result add_part(void* cls, MHD_ValueKind, const char* key, const char* filename, const char* content_type,
                    const char*, const char* data, uint64_t offset, size_t size) {
  auto& files = static_cast<Exchange*>(cls)->request.files;
  const std::string name = key ? key : "";
  if (offset == 0 && (files.empty() || files.back().first != name || !files.back().second.content.empty()))
    files.emplace_back(name, UploadedFile{filename ? filename : "", content_type ? content_type : "", ""});
  if (!files.empty()) files.back().second.content.append(data, size);
  return MHD_YES;
}

std::optional<size_t> declared_length(const Request& req) {
  if (!req.has_header("Content-Length")) return std::nullopt;
  const std::string text = req.header("Content-Length");
  size_t length = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), length);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return length;
}

// Decodes %XX in place, except %00: a path or value is a C string here, and a decoded NUL
// would silently cut it short ("/%00x.js" would name "/"). Returns the new length.
size_t unescape(void*, MHD_Connection*, char* text) {
  char* out = text;
  for (const char* in = text; *in; ++in) {
    const int high = in[0] == '%' ? util::hex_digit_value(in[1]) : -1;
    const int low = high >= 0 ? util::hex_digit_value(in[2]) : -1;
    if (low >= 0 && (high | low) != 0) {
      *out++ = static_cast<char>(high * 16 + low);
      in += 2;
    } else {
      *out++ = *in;
    }
  }
  *out = '\0';
  return static_cast<size_t>(out - text);
}

bool sends_body(const Request& req) {
  return declared_length(req).value_or(0) > 0 || req.has_header("Transfer-Encoding");
}

// Two different lengths, one that is no number, or a length beside a transfer coding:
// whichever reading the server chose, a peer in front of it may have chosen another, so the
// request is not read at all.
bool unclear_length(const Request& req) {
  if (req.has_header("Content-Length") && !declared_length(req)) return true;
  const std::vector<std::string> lengths = req.header_values("Content-Length");
  if (std::adjacent_find(lengths.begin(), lengths.end(), std::not_equal_to<>()) != lengths.end()) return true;
  return !lengths.empty() && req.has_header("Transfer-Encoding");
}

// Refused after its body was read and dropped: the connection still closes, as after every
// refusal of a body.
Reply too_large() {
  Reply reply = Reply::failure(413, "The request is too large.");
  reply.headers.emplace_back("Connection", "close");
  return reply;
}
Reply over_budget() {
  return Reply::failure(503, "The connector is receiving too much at once. Please try again in a moment.");
}

MHD_Result send_reply(MHD_Connection* connection, const Reply& reply) {
  std::string body = reply.text ? *reply.text : dump_json(reply.json);
  MHD_Response* response = MHD_create_response_from_buffer(body.size(), body.data(), MHD_RESPMEM_MUST_COPY);
  if (!response) return MHD_NO;
  if (!(reply.text && reply.text->empty() && reply.content_type.empty()))
    MHD_add_response_header(response, "Content-Type", reply.text ? reply.content_type.c_str() : "application/json");
  for (const auto& [name, value] : reply.headers) MHD_add_response_header(response, name.c_str(), value.c_str());
  const MHD_Result queued = MHD_queue_response(connection, static_cast<unsigned>(reply.status), response);
  MHD_destroy_response(response);
  return queued;
}

}  // namespace

struct BridgeServer::Http {
  Http(BridgeServer& server, const ServerOptions& options)
      : server(server),
        options(options),
        workers(options.workers),
        sequence(server.state_.busy(), server.state_.clock()),
        watch({options.header_timeout, options.request_timeout, options.max_connections,
               options.max_connections_per_address},
              server.state_.clock(), [this] { sequence.expire(); }),
        budget(options.max_buffered) {}

  BridgeServer& server;
  const ServerOptions& options;
  WorkerPool workers;
  JobSequence sequence;
  ConnectionWatch watch;
  BodyBudget budget;
  MHD_Daemon* daemon = nullptr;
  std::intptr_t listen_socket = -1;

  util::Mutex stop_mutex;
  util::CondVar stop_requested_cv;
  bool stop_requested GUARDED_BY(stop_mutex) = false;  // the listening socket is quiet from then on
  bool stopped GUARDED_BY(stop_mutex) = false;

  static MHD_Result on_request(void* cls, MHD_Connection* connection, const char* url, const char* method,
                               const char*, const char* upload_data, size_t* upload_data_size, void** context) {
    return static_cast<Http*>(cls)->handle(connection, url, method, upload_data, upload_data_size, context);
  }

  static void on_completed(void* cls, MHD_Connection* connection, void** context, MHD_RequestTerminationCode) {
    auto* http = static_cast<Http*>(cls);
    std::unique_ptr<Exchange> exchange(static_cast<Exchange*>(*context));
    *context = nullptr;
    http->watch.answered(connection);
    if (!exchange) return;
    if (info_logging() && exchange->reply)
      log_info(exchange->request.method + " " + exchange->request.path + " " + std::to_string(exchange->reply->status));
    // On a worker: trimming walks every arena, which the connections' thread must not wait for.
    if (exchange->large) {
      exchange.reset();
      http->workers.submit([] { platform::release_free_memory(); });
    }
  }

  static void on_connection(void* cls, MHD_Connection* connection, void**, MHD_ConnectionNotificationCode code) {
    auto* http = static_cast<Http*>(cls);
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
      const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
      if (!info) return;
      const auto socket = static_cast<std::intptr_t>(info->connect_fd);
      http->watch.opened(connection, socket, platform::socket_peer_address(socket));
    } else {
      http->watch.closed(connection);
    }
  }

  // The first call brings the headers, further calls the body in pieces, the last one (no
  // data) says the body is complete; after the worker's answer the server calls once more.
  MHD_Result handle(MHD_Connection* connection, const char* url, const char* method, const char* data,
                    size_t* size, void** context) {
    auto* exchange = static_cast<Exchange*>(*context);
    if (!exchange) {
      exchange = new Exchange;
      exchange->budget = &budget;
      *context = exchange;
      return begin(connection, *exchange, url, method);
    }
    if (exchange->reply) return send_reply(connection, *exchange->reply);
    if (*size > 0) {
      take_body(connection, *exchange, data, *size);
      *size = 0;
      return MHD_YES;
    }
    return answer_on_worker(connection, *exchange);
  }

  MHD_Result begin(MHD_Connection* connection, Exchange& exchange, const char* url, const char* method) {
    Request& req = exchange.request;
    req.method = method;
    req.path = url;
    MHD_get_connection_values(connection, MHD_HEADER_KIND, add_value, &req.headers);
    MHD_get_connection_values(connection, MHD_GET_ARGUMENT_KIND, add_value, &req.params);
    watch.headers_arrived(connection, has_local_key(req, server.state_.environment()));
    // Answered before any of the body is read; the server then closes the connection rather
    // than read what follows as a request.
    if (std::optional<Reply> refusal = refused_before_body(req)) {
      exchange.reply = std::move(*refusal);
      return send_reply(connection, *exchange.reply);
    }
    const size_t declared = declared_length(req).value_or(0);
    exchange.ignoring = !server.routes_.takes_body(req);
    exchange.discarding = declared > options.max_payload;
    if (!exchange.discarding && !exchange.ignoring && !exchange.reserve_body(declared)) {
      exchange.reply = over_budget();
      return send_reply(connection, *exchange.reply);
    }
    if (is_multipart(req.header("Content-Type")))
      exchange.multipart = MHD_create_post_processor(connection, MULTIPART_BUFFER, add_part, &exchange);
    return MHD_YES;
  }

  std::optional<Reply> refused_before_body(const Request& req) const {
    if (unclear_length(req)) return Reply::failure(400, "The request gives its length in two ways.");
    if (refused_at_gate(req, server.state_.environment())) return begin_answer(req, server.routes_, server.state_).reply;
    if (!sends_body(req)) return std::nullopt;
    if (!server.routes_.takes_body(req)) {
      // A few bytes sent out of habit ("{}") are read and dropped; more are not read at all.
      if (declared_length(req).value_or(SIZE_MAX) <= IGNORED_BODY) return std::nullopt;
      return Reply::failure(413, "This address takes no request body.");
    }
    if (declared_length(req).value_or(0) > drain_limit()) return too_large();
    return std::nullopt;
  }

  static bool is_multipart(const std::string& type) { return type.rfind("multipart/form-data", 0) == 0; }

  // A body over the limit is still read to its end when it is not far over, so that a client
  // in the middle of an upload (a browser) gets to read the 413 instead of a reset
  // connection; beyond that it is answered at once and the connection closed.
  size_t drain_limit() const { return options.max_payload * 4; }

  void take_body(MHD_Connection* connection, Exchange& exchange, const char* data, size_t size) {
    exchange.received += size;
    if (exchange.received > drain_limit()) {
      exchange.reply = too_large();
      send_reply(connection, *exchange.reply);
      return;
    }
    if (exchange.received > options.max_payload && !exchange.discarding) {
      exchange.discarding = true;
      std::string().swap(exchange.request.body);
      exchange.request.files.clear();
      exchange.release_body();
    }
    if (exchange.discarding || exchange.ignoring) return;
    // A body without a declared length (chunked) reserves its room as it arrives.
    if (!exchange.reserve_body(exchange.received)) {
      exchange.reply = over_budget();
      send_reply(connection, *exchange.reply);
      return;
    }
    if (exchange.multipart)
      MHD_post_process(exchange.multipart, data, size);
    else
      exchange.request.body.append(data, size);
  }

  MHD_Result answer_on_worker(MHD_Connection* connection, Exchange& exchange) {
    if (exchange.discarding) {
      exchange.reply = too_large();
      return send_reply(connection, *exchange.reply);
    }
    if (exchange.submitted) return MHD_YES;
    exchange.submitted = true;
    watch.body_complete(connection);
    MHD_suspend_connection(connection);
    // The worker answers at once or hands the route to the sequence; it never waits for the
    // busy lock, nor for TallyPrime.
    const bool queued = workers.submit([this, connection, &exchange] {
      Answer answer = begin_answer(exchange.request, server.routes_, server.state_);
      if (answer.reply) return complete(connection, exchange, std::move(*answer.reply));
      if (answer.route->busy.kind() == Busy::Kind::never) {
        // Outside the sequence: what it reports is nobody's to follow.
        pipeline::ProgressRecord unfollowed(server.state_.clock());
        Reply reply = answer.route->run(RunWith{unfollowed, sequence});
        finish_answer(exchange.request, server.state_.environment(), reply);
        return complete(connection, exchange, std::move(reply));
      }
      sequence.submit(std::move(*answer.route), [this, connection, &exchange](Reply reply) {
        finish_answer(exchange.request, server.state_.environment(), reply);
        complete(connection, exchange, std::move(reply));
      });
    });
    if (!queued) {
      exchange.reply = Reply::failure(503, "The connector is closing.");
      MHD_resume_connection(connection);
    }
    return MHD_YES;
  }

  // Sets the reply of a suspended request and lets the server send it.
  static void complete(MHD_Connection* connection, Exchange& exchange, Reply reply) {
    exchange.large = exchange.received >= LARGE_EXCHANGE || reply.json.size() >= 1000 ||
                     (reply.text ? reply.text->size() : 0) >= LARGE_EXCHANGE;
    exchange.reply = std::move(reply);
    MHD_resume_connection(connection);
  }

  void bind(const std::string& host, int port) {
    std::intptr_t socket = platform::open_listen_socket(host.c_str(), port);
    if (socket < 0) throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port));
    serve_on(socket, host + ":" + std::to_string(port));
  }

  // Takes a listening socket and serves it.
  void serve_on(std::intptr_t socket, const std::string& where) {
    listen_socket = socket;
    const unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_AUTO | MHD_ALLOW_SUSPEND_RESUME;
    daemon = MHD_start_daemon(flags, 0, nullptr, nullptr, &Http::on_request, this,
                              MHD_OPTION_LISTEN_SOCKET, static_cast<MHD_socket>(listen_socket),
                              MHD_OPTION_THREAD_POOL_SIZE, static_cast<unsigned>(options.polling_threads),
                              // The library shares its limit among the threads, which accept
                              // unevenly: each may take the whole bound, which the watch keeps.
                              MHD_OPTION_CONNECTION_LIMIT,
                              static_cast<unsigned>((options.max_connections + ROOM_TO_MAKE_ROOM) * options.polling_threads),
                              MHD_OPTION_CONNECTION_TIMEOUT, BODY_SILENCE_SECONDS,
                              MHD_OPTION_NOTIFY_COMPLETED, &Http::on_completed, this,
                              MHD_OPTION_NOTIFY_CONNECTION, &Http::on_connection, this,
                              MHD_OPTION_UNESCAPE_CALLBACK, &unescape, nullptr, MHD_OPTION_END);
    if (!daemon) {
      platform::close_socket(listen_socket);
      listen_socket = -1;
      throw std::runtime_error("cannot serve on " + where);
    }
  }

  void start() {
    watch.start();
    sequence.start();
    workers.start();
  }

  void request_stop() {
    util::MutexLock lock(stop_mutex);
    if (stop_requested) return;
    stop_requested = true;
    if (daemon) MHD_quiesce_daemon(daemon);
    stop_requested_cv.notify_all();
  }

  void wait_for_stop_request() {
    util::MutexLock lock(stop_mutex);
    stop_requested_cv.wait(stop_mutex, [this]() REQUIRES(stop_mutex) { return stop_requested; });
  }

  // Every request handed to a worker resumes its connection when answered, so once the
  // workers are done no connection is left suspended and the server may stop.
  void stop() {
    request_stop();
    {
      util::MutexLock lock(stop_mutex);
      if (stopped) return;
      stopped = true;
    }
    workers.finish();
    sequence.finish();
    if (daemon) MHD_stop_daemon(daemon);
    daemon = nullptr;
    watch.stop();
    if (listen_socket >= 0) platform::close_socket(listen_socket);
    listen_socket = -1;
  }
};

BridgeServer::BridgeServer(BridgeState& state, ServerOptions options)
    : state_(state),
      options_(options),
      refresher_(state, options.refresh_interval),
      http_(std::make_unique<Http>(*this, options_)) {
}

BridgeServer::~BridgeServer() { stop(); }

int BridgeServer::bind(const std::string& host, int port) {
  if (http_->daemon) throw std::logic_error("the bridge is bound already");
  http_->bind(host, port);
  port_ = platform::socket_port(http_->listen_socket);
  return port_;
}

void BridgeServer::adopt(std::intptr_t socket) {
  if (http_->daemon) throw std::logic_error("the bridge is bound already");
  http_->serve_on(socket, "port " + std::to_string(platform::socket_port(socket)));
  port_ = platform::socket_port(socket);
}

size_t BridgeServer::jobs_waiting() const { return http_->sequence.waiting(); }

void BridgeServer::before_serving() {
  if (!http_->daemon) throw std::logic_error("bind the bridge before starting it");
  state_.on_server_start();
  if (options_.refresher) refresher_.start();
}

void BridgeServer::start() {
  before_serving();
  http_->start();
}

void BridgeServer::run() {
  start();
  http_->wait_for_stop_request();
}

void BridgeServer::request_stop() {
  refresher_.request_stop();
  http_->request_stop();
}

void BridgeServer::stop() {
  request_stop();
  refresher_.stop();
  http_->stop();
}

}  // namespace ov::bridge
