#include "service/account.h"

#include <utility>

#include "app/store.h"
#include "platform/desktop.h"
#include "platform/digest.h"
#include "platform/random.h"
#include "service/addresses.h"
#include "service/saas_client.h"
#include "util/base64.h"

namespace ov::service {
namespace {

constexpr const char* LINK_NO_LONGER_VALID = "This sign-in link is no longer valid. Please try again from the connector.";
constexpr const char* EXCHANGE_UNREACHABLE = "Could not reach Ordovan. Check your internet connection.";
constexpr const char* NEW_SESSION_REFUSED = "The service did not accept the new sign-in. Please try again.";

bool has_members(const Json& j) { return j.is_object() && !j.empty(); }

}  // namespace

std::string make_verifier() { return util::base64url_encode(platform::random_bytes(32)); }

std::string challenge_of(const std::string& verifier) { return util::hex_encode(platform::sha256(verifier)); }

Account::Account(app::Store& store, std::string default_base, ConfigSource config, ConfigSource fresh_config, Now now)
    : store_(store),
      default_base_(std::move(default_base)),
      config_(std::move(config)),
      fresh_config_(std::move(fresh_config)),
      now_(std::move(now)) {}

std::optional<std::string> Account::login(const std::string& email, const std::string& password) {
  SaasClient client(fresh_config_(), default_base_);
  LoginResult result;
  try {
    result = client.login(email, password);
  } catch (const SaasError& e) {
    return std::string(e.what());
  }
  // A session that could not be saved lasts this run; the status shows the store error.
  static_cast<void>(store_.set_session(result.token, result.user));
  if (check_token(result.token) == SessionCheck::rejected) return std::string(NEW_SESSION_REFUSED);
  return std::nullopt;
}

// Signed out in memory at once; a failed save shows as the status's store error.
void Account::logout() { static_cast<void>(store_.clear_session()); }

SessionCheck Account::refresh_session() { return check_token(store_.token()); }

SessionCheck Account::recheck_session() {
  {
    util::MutexLock lock(check_mutex_);
    if (last_check_ > 0 && now_() - last_check_ < SESSION_MAX_AGE) return SessionCheck::confirmed;
  }
  return refresh_session();
}

SessionCheck Account::check_token(const std::string& token) {
  if (token.empty()) return SessionCheck::no_token;
  std::optional<Json> session;
  try {
    session = SaasClient(config_(), default_base_).check_session(token);
  } catch (const SaasError&) {
    return SessionCheck::unreachable;  // the next re-check asks again
  }
  if (!session) return store_.clear_session_if(token).changed ? SessionCheck::rejected : SessionCheck::superseded;
  auto user = session->find("user");
  if (user != session->end() && has_members(*user)) {
    if (!store_.set_session_if(token, *user).changed) return SessionCheck::superseded;
  } else if (store_.token() != token) {
    return SessionCheck::superseded;
  }
  util::MutexLock lock(check_mutex_);
  last_check_ = now_();
  return SessionCheck::confirmed;
}

BrowserStart Account::start_browser_sign_in() {
  const std::string verifier = make_verifier();
  {
    util::MutexLock lock(flow_mutex_);
    pending_verifier_ = verifier;
  }
  SaasClient client(config_(), default_base_);
  BrowserStart start;
  try {
    if (client.probe_exchange() == ExchangeSupport::unsupported) {
      start.outcome = BrowserStart::Outcome::unsupported;
      start.error = "Google sign-in isn't available on this site yet. Please sign in with your email and password.";
      return start;
    }
  } catch (const SaasError& e) {
    start.outcome = BrowserStart::Outcome::unreachable;
    start.error = e.what();
    return start;
  }
  const std::string url = client.base() + "/api/auth/google/signin?connector_challenge=" + challenge_of(verifier);
  if (!secure_or_local_address(url) || !platform::open_in_browser(url)) {
    start.outcome = BrowserStart::Outcome::browser_failed;
    start.error = "Could not open your browser.";
    return start;
  }
  start.url = url;
  return start;
}

BrowserFinish Account::finish_browser_sign_in(const std::string& code) {
  std::string verifier;
  {
    util::MutexLock lock(flow_mutex_);
    verifier = pending_verifier_;
  }
  BrowserFinish finish{false, LINK_NO_LONGER_VALID};
  if (code.empty() || verifier.empty()) return finish;
  std::optional<std::string> token;
  try {
    token = SaasClient(config_(), default_base_).exchange(code, verifier);
  } catch (const SaasError&) {
    finish.explanation = EXCHANGE_UNREACHABLE;
    return finish;
  }
  // A code the service does not take leaves the sign-in pending: any page can send the
  // browser here with a made-up code, and only the service's own landing should end it.
  if (!token) return finish;
  {
    util::MutexLock lock(flow_mutex_);
    if (pending_verifier_ == verifier) pending_verifier_.clear();
  }
  static_cast<void>(store_.set_session(*token, std::nullopt));  // as at login
  if (check_token(*token) == SessionCheck::rejected) {
    finish.explanation = NEW_SESSION_REFUSED;
    return finish;
  }
  finish.signed_in = true;
  finish.explanation.clear();
  return finish;
}

Json Account::refresh_content() {
  {
    util::MutexLock lock(content_mutex_);
    if (content_stamp_ > 0 && now_() - content_stamp_ < CONTENT_MAX_AGE) return Json{{"slots", slots_}};
  }
  std::optional<Json> slots = SaasClient(config_(), default_base_).content_slots();
  util::MutexLock lock(content_mutex_);
  if (slots) slots_ = std::move(*slots);
  content_stamp_ = now_();
  return Json{{"slots", slots_}};
}

Json Account::content() const {
  util::MutexLock lock(content_mutex_);
  return Json{{"slots", slots_}};
}

}  // namespace ov::service
