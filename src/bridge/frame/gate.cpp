#include "bridge/frame/gate.h"

#include <algorithm>

#include "app/config.h"
#include "util/json.h"

namespace ov::bridge {
namespace {

// The value of a header the request carries exactly once; several copies count as none,
// because no single value can then be said to be the caller's.
std::optional<std::string> single_header(const Request& req, std::string_view name) {
  if (req.header_count(name) != 1) return std::nullopt;
  return req.header(name);
}

void set_if_absent(Reply& reply, const char* name, const char* value) {
  if (!reply.has_header(name)) reply.header(name, value);
}

bool is_admitted_origin(const std::string& origin, const app::Environment& env) {
  const auto& allowed = env.allowed_origins;
  return std::find(allowed.begin(), allowed.end(), origin) != allowed.end();
}

}  // namespace

bool constant_time_equal(std::string_view given, std::string_view expected) {
  unsigned char diff = given.size() == expected.size() ? 0 : 1;
  for (size_t i = 0; i < expected.size(); ++i) {
    unsigned char g = i < given.size() ? static_cast<unsigned char>(given[i]) : 0;
    diff |= static_cast<unsigned char>(g ^ static_cast<unsigned char>(expected[i]));
  }
  return diff == 0;
}

bool is_preflight(const Request& req) { return req.method == "OPTIONS" && req.has_header("Access-Control-Request-Method"); }

Reply preflight_reply(const Request& req, const app::Environment& env) {
  Reply reply = Reply::empty(204);
  reply.header("Access-Control-Allow-Methods", "GET, POST, OPTIONS");
  reply.header("Access-Control-Allow-Headers", req.has_header("Access-Control-Request-Headers")
                                                   ? req.header("Access-Control-Request-Headers")
                                                   : "Content-Type");
  reply.header("Access-Control-Max-Age", "600");
  reply.header("Vary", "Origin");
  if (auto origin = admitted_origin(req, env)) {
    reply.header("Access-Control-Allow-Origin", *origin);
    if (req.header("Access-Control-Request-Private-Network") == "true")
      reply.header("Access-Control-Allow-Private-Network", "true");
  }
  return reply;
}

bool is_gated(std::string_view path) { return path.starts_with("/api/"); }

bool has_local_key(const Request& req, const app::Environment& env) {
  auto key = single_header(req, app::LOCAL_KEY_HEADER);
  return key && !key->empty() && !env.local_key.empty() && constant_time_equal(*key, env.local_key);
}

std::optional<std::string> admitted_origin(const Request& req, const app::Environment& env) {
  auto origin = single_header(req, "Origin");
  if (origin && is_admitted_origin(*origin, env)) return origin;
  return std::nullopt;
}

bool admitted(const Request& req, const app::Environment& env) {
  return has_local_key(req, env) || admitted_origin(req, env).has_value();
}

Reply unadmitted_reply() { return Reply::failure(403, "Not authorised for this connector."); }

void add_security_headers(Reply& reply) {
  set_if_absent(reply, "X-Content-Type-Options", "nosniff");
  set_if_absent(reply, "Referrer-Policy", "no-referrer");
  set_if_absent(reply, "X-Frame-Options", "DENY");
}

void add_cross_origin_headers(const Request& req, const app::Environment& env, Reply& reply) {
  if (auto origin = admitted_origin(req, env)) {
    reply.header("Access-Control-Allow-Origin", *origin);
    reply.header("Vary", "Origin");
  }
}

}  // namespace ov::bridge
