#pragma once

#include <functional>
#include <optional>
#include <string>

#include "util/json.h"
#include "util/thread_annotations.h"

namespace ov::app {
class Store;
}

namespace ov::service {

// Age after which recheck_session asks the service again, in seconds.
inline constexpr double SESSION_MAX_AGE = 60.0;
// Age under which refresh_content keeps the content it has, in seconds.
inline constexpr double CONTENT_MAX_AGE = 60.0;

// What one session check came to.
enum class SessionCheck {
  no_token,     // nothing to check
  confirmed,    // the service knows the session
  rejected,     // the service refused it: signed out
  unreachable,  // no usable answer: nothing changed
  superseded,   // a sign-out or another sign-in came first: its outcome was not stored
};

struct BrowserStart {
  enum class Outcome { started, unreachable, unsupported, browser_failed };
  Outcome outcome = Outcome::started;
  std::string url;    // the address opened, when started
  std::string error;  // the message for the user otherwise
};

struct BrowserFinish {
  bool signed_in = false;
  std::string explanation;  // why not, for the user
};

// A 43-character verifier (32 random bytes, URL-safe Base64 without padding) and its
// challenge: the SHA-256 of the verifier as 64 lower-case hexadecimal digits.
std::string make_verifier();
std::string challenge_of(const std::string& verifier);

// The user's sign-in with the service: e-mail and password or the browser sign-in, sign-out,
// the session re-check and the UI content, over the store's session. Knows nothing of HTTP.
// Each shared record (the pending browser sign-in, the time of the last check, the content)
// is read and replaced under a short lock of its own, never held across a call to the
// service. Thread-safe.
class Account {
 public:
  using ConfigSource = std::function<Json()>;
  using Now = std::function<double()>;  // monotonic seconds, always above 0

  // `config` gives the remote configuration (cached), `fresh_config` fetches it now;
  // `default_base` serves when the configuration names no usable base. `store` must outlive
  // this object.
  Account(app::Store& store, std::string default_base, ConfigSource config, ConfigSource fresh_config, Now now);
  Account(const Account&) = delete;
  Account& operator=(const Account&) = delete;

  // Signs in with the service after refreshing the configuration, stores the session and
  // checks it at once. An error message for the user, or nothing when signed in.
  std::optional<std::string> login(const std::string& email, const std::string& password);
  // Forgets the session; the service is not told.
  void logout();

  // Checks the stored session with the service now.
  SessionCheck refresh_session();
  // The same, when no check has succeeded for SESSION_MAX_AGE seconds.
  SessionCheck recheck_session();

  // Starts a browser sign-in: a new verifier (an earlier start can no longer complete), the
  // probe of the exchange, then the service's sign-in page in the default browser.
  BrowserStart start_browser_sign_in();
  // The landing of a browser sign-in with the service's one-time `code`. Only a code the
  // service exchanges for a session ends the pending sign-in; a missing or wrong one, or a
  // service out of reach, leaves it for the real landing.
  BrowserFinish finish_browser_sign_in(const std::string& code);

  // The UI content record {"slots": {...}}, fetched first when the last fetch is older than
  // CONTENT_MAX_AGE. Never fails.
  Json refresh_content();
  // The content as last fetched, without fetching.
  Json content() const;

 private:
  // Checks `token` and stores the outcome only while the store still holds it.
  SessionCheck check_token(const std::string& token);

  app::Store& store_;
  const std::string default_base_;
  ConfigSource config_;
  ConfigSource fresh_config_;
  Now now_;

  util::Mutex flow_mutex_;
  std::string pending_verifier_ GUARDED_BY(flow_mutex_);  // "" when no browser sign-in is pending

  util::Mutex check_mutex_;
  double last_check_ GUARDED_BY(check_mutex_) = 0;  // 0: none has succeeded

  mutable util::Mutex content_mutex_;
  Json slots_ GUARDED_BY(content_mutex_) = Json::object();
  double content_stamp_ GUARDED_BY(content_mutex_) = 0;  // 0: never fetched
};

}  // namespace ov::service
