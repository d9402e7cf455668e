#include "service/saas_client.h"

#include <utility>

#include "app/config.h"
#include "net/http_client.h"
#include "service/addresses.h"

namespace ov::service {
namespace {

using namespace std::chrono_literals;

constexpr auto LOGIN_TIMEOUT = 30s;
constexpr auto SESSION_TIMEOUT = 15s;
constexpr auto CONVERT_TIMEOUT = 300s;
constexpr auto DETAIL_TIMEOUT = 60s;
constexpr auto LIST_TIMEOUT = 30s;
constexpr auto PROBE_TIMEOUT = 15s;
constexpr auto EXCHANGE_TIMEOUT = 30s;
constexpr auto CONTENT_TIMEOUT = 10s;

constexpr const char* EXCHANGE_PATH = "/api/tally-connector/exchange";
constexpr const char* CONTENT_PATH = "/api/tally-connector/content";

std::string user_agent() { return std::string(app::BRAND_NAME) + "-Connector/" + std::string(app::VERSION); }

net::HttpRequest request(const char* method, std::string url, std::chrono::seconds timeout) {
  net::HttpRequest r;
  r.method = method;
  r.url = std::move(url);
  r.headers = {{"Accept", "application/json"}, {"User-Agent", user_agent()}};
  r.connect_timeout = timeout;
  r.reply_timeout = timeout;
  r.follow_redirects = false;
  return r;
}

net::HttpRequest json_request(const char* method, std::string url, std::chrono::seconds timeout, const Json& body) {
  net::HttpRequest r = request(method, std::move(url), timeout);
  r.headers.emplace_back("Content-Type", "application/json");
  r.body = body.dump(-1, ' ', false, Json::error_handler_t::replace);
  return r;
}

// Adds the session cookie (none without a session, as a service that asks for no sign-in
// accepts); false when the token cannot travel as one.
bool with_session(net::HttpRequest& r, const std::string& token) {
  if (token.empty()) return true;
  if (!cookie_safe(token)) return false;
  r.headers.emplace_back("Cookie", "session_token=" + token);
  return true;
}

// The reply, or nothing when the exchange did not complete.
std::optional<net::HttpResponse> exchange_with(net::HttpRequest r, size_t max_reply) {
  r.max_reply_bytes = max_reply;
  try {
    return net::perform(r);
  } catch (const net::TransportError&) {
    return std::nullopt;
  }
}

// A JSON object, or nothing: other JSON (a list, a number) counts as no JSON at all.
std::optional<Json> json_object(const std::string& body) {
  Json j = Json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (!j.is_object()) return std::nullopt;
  return j;
}

std::string nonempty_text(const Json& object, const char* member) {
  auto it = object.find(member);
  if (it == object.end() || !it->is_string()) return "";
  return it->get<std::string>();
}

}  // namespace

SaasClient::SaasClient(Json config, std::string default_base, size_t max_reply)
    : config_(std::move(config)), max_reply_(max_reply) {
  if (config_.is_object() && config_.contains("effectiveApiBase") && config_["effectiveApiBase"].is_string())
    base_ = config_["effectiveApiBase"].get<std::string>();
  if (base_.empty() || !secure_or_local_address(base_)) base_ = std::move(default_base);
  while (!base_.empty() && base_.back() == '/') base_.pop_back();
}

std::string SaasClient::path_from_config(const char* member, const char* fallback) const {
  std::string path = config_.is_object() ? nonempty_text(config_, member) : "";
  return path.empty() ? fallback : path;
}

std::string SaasClient::unreachable() const { return "Cannot reach " + base_ + ". Check your internet connection."; }

LoginResult SaasClient::login(const std::string& email, const std::string& password) const {
  auto r = json_request("POST", base_ + path_from_config("loginPath", "/api/auth/login"), LOGIN_TIMEOUT,
                        Json{{"email", email}, {"password", password}});
  auto reply = exchange_with(r, max_reply_);
  if (!reply) throw SaasError(unreachable());
  std::optional<Json> body = json_object(reply->body);
  if (reply->status != 200) {
    std::string message;
    if (body) message = nonempty_text(*body, "error");
    if (body && message.empty()) message = nonempty_text(*body, "message");
    throw SaasError(message.empty() ? "Invalid email or password." : message);
  }
  if (!body) throw SaasError("Unexpected response from " + base_ + ".");
  auto token = body->find("sessionToken");
  if (token == body->end() || token->is_null() || (token->is_string() && token->get<std::string>().empty()))
    throw SaasError("Login succeeded but no session token was returned.");
  if (!token->is_string() || !cookie_safe(token->get<std::string>()))
    throw SaasError("The service returned a session token the connector cannot use.");
  LoginResult result{token->get<std::string>(), Json::object()};
  if (auto user = body->find("user"); user != body->end() && user->is_object()) result.user = *user;
  return result;
}

std::optional<Json> SaasClient::check_session(const std::string& token) const {
  auto r = request("GET", base_ + path_from_config("sessionPath", "/api/auth/session"), SESSION_TIMEOUT);
  // A token that cannot travel as a cookie can never be confirmed: it counts as rejected.
  if (token.empty() || !with_session(r, token)) return std::nullopt;
  auto reply = exchange_with(r, max_reply_);
  if (!reply) throw SaasError("Cannot reach " + base_ + ".");
  if (reply->status == 401 || reply->status == 403) return std::nullopt;
  std::optional<Json> body = reply->status == 200 ? json_object(reply->body) : std::nullopt;
  if (!body) throw SaasError("Unexpected response from " + base_ + " (" + std::to_string(reply->status) + ").");
  return body;
}

ConvertReply SaasClient::convert(const std::string& token, const std::string& filename,
                                 const std::string& pdf_bytes) const {
  auto r = request("POST", base_ + "/api/hybrid-convert", CONVERT_TIMEOUT);
  if (!with_session(r, token)) throw SaasError("Please sign in again.");
  r.form.push_back({"file", multipart_filename(filename), "application/pdf", pdf_bytes});
  auto reply = exchange_with(r, max_reply_);
  if (!reply) throw SaasError(unreachable());
  std::optional<Json> body = json_object(reply->body);
  if (!body) body = Json{{"success", false}, {"error", "Unexpected response from server."}};
  return {reply->status, std::move(*body)};
}

std::optional<Json> SaasClient::conversion_detail(const std::string& token, long long cid) const {
  auto r = request("GET", base_ + "/api/conversions/" + std::to_string(cid), DETAIL_TIMEOUT);
  if (!with_session(r, token)) return std::nullopt;
  auto reply = exchange_with(r, max_reply_);
  if (!reply || reply->status != 200) return std::nullopt;
  return json_object(reply->body);
}

Json SaasClient::conversions(const std::string& token, int limit) const {
  const Json none{{"conversions", Json::array()}};
  auto r = request("GET", base_ + "/api/conversions?limit=" + std::to_string(limit) + "&page=1", LIST_TIMEOUT);
  if (!with_session(r, token)) return none;
  auto reply = exchange_with(r, max_reply_);
  if (!reply || reply->status != 200) return none;
  std::optional<Json> body = json_object(reply->body);
  return body ? *body : none;
}

ExchangeSupport SaasClient::probe_exchange() const {
  auto reply = exchange_with(json_request("POST", base_ + EXCHANGE_PATH, PROBE_TIMEOUT, Json::object()), max_reply_);
  if (!reply) throw SaasError(unreachable());
  return reply->status == 404 ? ExchangeSupport::unsupported : ExchangeSupport::supported;
}

std::optional<std::string> SaasClient::exchange(const std::string& code, const std::string& verifier) const {
  auto reply = exchange_with(
      json_request("POST", base_ + EXCHANGE_PATH, EXCHANGE_TIMEOUT, Json{{"code", code}, {"verifier", verifier}}), max_reply_);
  if (!reply) throw SaasError(unreachable());
  std::optional<Json> body = json_object(reply->body);
  if (!body) throw SaasError("Unexpected response from " + base_ + ".");
  std::string token = nonempty_text(*body, "sessionToken");
  if (reply->status != 200 || !cookie_safe(token)) return std::nullopt;
  return token;
}

std::optional<Json> SaasClient::content_slots() const {
  auto reply = exchange_with(request("GET", base_ + CONTENT_PATH, CONTENT_TIMEOUT), max_reply_);
  if (!reply || reply->status != 200) return std::nullopt;
  std::optional<Json> body = json_object(reply->body);
  if (!body || !body->contains("slots") || !(*body)["slots"].is_object()) return std::nullopt;
  return (*body)["slots"];
}

std::string multipart_filename(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (unsigned char c : name) out += (c == '"' || c < 0x20 || c == 0x7F) ? '_' : static_cast<char>(c);
  return out;
}

}  // namespace ov::service
