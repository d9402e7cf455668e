#include "bridge/frame/gate.h"

#include <httplib.h>

#include <algorithm>

#include "app/config.h"
#include "bridge/frame/json_text.h"
#include "util/json.h"

namespace ov::bridge {
namespace {

// The value of a header the request carries exactly once; several copies count as none,
// because no single value can then be said to be the caller's.
std::optional<std::string> single_header(const httplib::Request& req, const char* name) {
  if (req.get_header_value_count(name) != 1) return std::nullopt;
  return req.get_header_value(name);
}

void set_if_absent(httplib::Response& res, const char* name, const char* value) {
  if (!res.has_header(name)) res.set_header(name, value);
}

bool is_admitted_origin(const std::string& origin) {
  const auto& allowed = app::ALLOWED_ORIGINS();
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

bool is_preflight(const httplib::Request& req) {
  return req.method == "OPTIONS" && req.has_header("Access-Control-Request-Method");
}

void answer_preflight(const httplib::Request& req, httplib::Response& res) {
  res.status = 204;
  res.set_header("Access-Control-Allow-Methods", "GET, POST, OPTIONS");
  std::string asked = req.get_header_value("Access-Control-Request-Headers");
  res.set_header("Access-Control-Allow-Headers", req.has_header("Access-Control-Request-Headers") ? asked : "Content-Type");
  res.set_header("Access-Control-Max-Age", "600");
  res.set_header("Vary", "Origin");
  if (auto origin = admitted_origin(req)) {
    res.set_header("Access-Control-Allow-Origin", *origin);
    if (req.get_header_value("Access-Control-Request-Private-Network") == "true")
      res.set_header("Access-Control-Allow-Private-Network", "true");
  }
}

bool is_gated(std::string_view path) { return path.starts_with("/api/"); }

bool has_local_key(const httplib::Request& req) {
  auto key = single_header(req, app::LOCAL_KEY_HEADER.data());
  return key && !key->empty() && constant_time_equal(*key, app::LOCAL_KEY());
}

std::optional<std::string> admitted_origin(const httplib::Request& req) {
  auto origin = single_header(req, "Origin");
  if (origin && is_admitted_origin(*origin)) return origin;
  return std::nullopt;
}

bool admitted(const httplib::Request& req) { return has_local_key(req) || admitted_origin(req).has_value(); }

void refuse_unadmitted(httplib::Response& res) {
  res.status = 403;
  res.set_content(dump_json(Json{{"ok", false}, {"error", "Not authorised for this connector."}}), "application/json");
}

void add_security_headers(httplib::Response& res) {
  set_if_absent(res, "X-Content-Type-Options", "nosniff");
  set_if_absent(res, "Referrer-Policy", "no-referrer");
  set_if_absent(res, "X-Frame-Options", "DENY");
}

void add_cross_origin_headers(const httplib::Request& req, httplib::Response& res) {
  if (auto origin = admitted_origin(req)) {
    res.set_header("Access-Control-Allow-Origin", *origin);
    res.set_header("Vary", "Origin");
  }
}

}  // namespace ov::bridge
