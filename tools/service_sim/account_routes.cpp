/*
 * Answers the sign-in side of the simulated service, by password or by a browser round trip. Both
 * ways end in a random token stored in data.sessions, which session_email later finds again from
 * the request's cookie. In the browser way, google_signin stores a challenge under a code, and
 * exchange trades that code and the matching verifier for a token. The handlers hold data.mutex
 * while they touch this shared state.
 */
#include <httplib.h>

#include "platform/digest.h"
#include "platform/random.h"
#include "service_sim.h"
#include "sim_state.h"

namespace ov::sim {
namespace {

void answer(httplib::Response& res, const Json& body, int status = 200) {
  res.status = status;
  res.set_content(body.dump(), "application/json");
}

// Two lowercase digits per byte, high half first: the byte 0xAF gives "af".
std::string hex(std::string_view bytes) {
  static constexpr char HEX[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += HEX[c >> 4];
    out += HEX[c & 15];
  }
  return out;
}

// Malformed JSON gives a discarded value instead of an exception. text_member then reads it as
// empty strings, so bad input ends in the handler's ordinary error reply.
Json body_of(const httplib::Request& req) { return Json::parse(req.body, nullptr, false); }

std::string text_member(const Json& j, const char* name) {
  return j.is_object() && j.contains(name) && j[name].is_string() ? j[name].get<std::string>() : "";
}

void login(const httplib::Request& req, httplib::Response& res, ServiceData& data) {
  Json body = body_of(req);
  const std::string email = text_member(body, "email"), password = text_member(body, "password");
  std::lock_guard<std::mutex> lock(data.mutex);
  auto account = data.accounts.find(email);
  // An unknown email and a wrong password get the same reply.
  if (account == data.accounts.end() || account->second.password != password)
    return answer(res, Json{{"error", "Invalid email or password."}}, 401);
  const std::string token = new_secret(data, "sess");
  data.sessions[token] = email;
  answer(res, Json{{"sessionToken", token}, {"user", account->second.user}});
}

void session(const httplib::Request& req, httplib::Response& res, ServiceData& data) {
  std::lock_guard<std::mutex> lock(data.mutex);
  const std::string email = session_email(req, data);
  if (email.empty()) return answer(res, Json{{"error", "Not signed in."}}, 401);
  answer(res, Json{{"user", data.accounts[email].user}});
}

// The site's Google sign-in as the user's browser sees it once the user has signed in: the
// challenge is kept with a one-time code and the browser goes back to the connector.
void google_signin(const httplib::Request& req, httplib::Response& res, ServiceData& data) {
  const std::string challenge = req.get_param_value("connector_challenge");
  if (challenge.empty()) return answer(res, Json{{"error", "connector_challenge is required."}}, 400);
  std::lock_guard<std::mutex> lock(data.mutex);
  const std::string code = new_secret(data, "code");
  data.codes[code] = PendingCode{challenge};
  res.set_redirect(data.connector_url + "/auth/connector?code=" + code, 302);
}

void exchange(const httplib::Request& req, httplib::Response& res, ServiceData& data) {
  Json body = body_of(req);
  const std::string code = text_member(body, "code"), verifier = text_member(body, "verifier");
  if (code.empty() || verifier.empty()) return answer(res, Json{{"error", "code and verifier are required."}}, 400);
  std::lock_guard<std::mutex> lock(data.mutex);
  auto pending = data.codes.find(code);
  if (pending == data.codes.end()) return answer(res, Json{{"error", "Unknown or used code."}}, 400);
  // Copied out first, since erase invalidates the iterator.
  const std::string challenge = pending->second.challenge;
  data.codes.erase(pending);  // one use, right or wrong
  // The challenge must be the lowercase hex SHA-256 of the verifier, as the comparison is on exact
  // text.
  if (hex(platform::sha256(verifier)) != challenge)
    return answer(res, Json{{"error", "The verifier does not match."}}, 400);
  const std::string token = new_secret(data, "sess");
  // The session belongs to the demo account, because a pending code carries only a challenge and
  // no user.
  data.sessions[token] = ServiceSimulator::DEMO_EMAIL;
  answer(res, Json{{"sessionToken", token}});
}

}  // namespace

// Takes no lock itself, so the caller must hold data.mutex. Empty means not signed in, whether the
// cookie is absent or its token is unknown.
std::string session_email(const httplib::Request& req, const ServiceData& data) {
  const std::string cookies = req.get_header_value("Cookie");
  constexpr std::string_view name = "session_token=";
  size_t at = 0;
  while (at < cookies.size()) {
    size_t end = cookies.find(';', at);
    if (end == std::string::npos) end = cookies.size();
    std::string_view cookie(cookies.data() + at, end - at);
    while (cookie.starts_with(' ')) cookie.remove_prefix(1);
    if (cookie.starts_with(name)) {
      auto it = data.sessions.find(std::string(cookie.substr(name.size())));
      return it == data.sessions.end() ? "" : it->second;
    }
    // Steps past the semicolon. In "a=1; session_token=x" the first cookie ends at 3, so the next
    // starts at 4 with a space, which is stripped before the name is compared.
    at = end + 1;
  }
  return "";
}

// The caller must hold data.mutex, because the serial is advanced here. The serial keeps secrets
// distinct even apart from their random part.
std::string new_secret(ServiceData& data, const char* prefix) {
  return std::string(prefix) + "-" + std::to_string(data.next_serial++) + "-" + hex(platform::random_bytes(12));
}

std::vector<ServiceRoute> account_routes() {
  // With config_path the second field is a key in the served configuration, and the last is the
  // path used when that key gives none.
  return {
      {"POST", "loginPath", login, ServiceRoute::Match::config_path, "/api/auth/login"},
      {"GET", "sessionPath", session, ServiceRoute::Match::config_path, "/api/auth/session"},
      {"GET", "/api/auth/google/signin", google_signin},
      {"POST", "/api/tally-connector/exchange", exchange},
  };
}

}  // namespace ov::sim
