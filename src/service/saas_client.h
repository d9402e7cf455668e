#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "util/json.h"

namespace ov::service {

// The service gave no usable answer; the message is for the user.
class SaasError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Longest reply read from the service. A conversion of a long statement stays far below it.
inline constexpr size_t MAX_REPLY_BYTES = size_t(64) << 20;

struct LoginResult {
  std::string token;
  Json user;  // an object; empty when the service sent none
};

struct ConvertReply {
  long status = 0;
  Json body;  // always an object
};

// Whether the service offers the browser sign-in's exchange.
enum class ExchangeSupport { supported, unsupported };

// The one client of the Ordovan service. Each call opens its own connection, verifies TLS,
// follows no redirect and is never retried; the session travels only as the cookie
// "session_token=<token>". Holds nothing but its configuration: thread-safe, cheap to make.
class SaasClient {
 public:
  // `config` is the remote configuration record; its effectiveApiBase is the base of every
  // call (`default_base` when it has none, or names an address a password must not travel
  // to in the clear).
  // `max_reply` is the longest reply read (MAX_REPLY_BYTES); a longer one counts as no answer.
  SaasClient(Json config, std::string default_base, size_t max_reply = MAX_REPLY_BYTES);

  const Json& config() const { return config_; }
  const std::string& base() const { return base_; }

  // Signs in at the configuration's loginPath. Throws SaasError with the service's refusal,
  // the reachability message, or when the reply carries no usable token.
  LoginResult login(const std::string& email, const std::string& password) const;
  // The session record, or nothing when the service rejects the session (401, 403). Throws
  // SaasError when the service gave no usable answer: the caller keeps the session then.
  std::optional<Json> check_session(const std::string& token) const;
  // Uploads a PDF. The status and the reply (a failure record when the reply is not a JSON
  // object). Throws SaasError when the service cannot be reached.
  ConvertReply convert(const std::string& token, const std::string& filename, const std::string& pdf_bytes) const;
  // The stored conversion as the service sent it; nothing on any failure.
  std::optional<Json> conversion_detail(const std::string& token, long long cid) const;
  // The reply with the user's recent conversions; {"conversions": []} on any failure.
  Json conversions(const std::string& token, int limit = 20) const;

  // The browser sign-in: whether the exchange is offered (an empty request as a probe; any
  // status but 404 counts as offered). Throws SaasError when no answer comes.
  ExchangeSupport probe_exchange() const;
  // Trades a one-time code and its verifier for a session token; nothing when the service
  // refuses or sends no usable token. Throws SaasError when no answer or no JSON comes.
  std::optional<std::string> exchange(const std::string& code, const std::string& verifier) const;
  // The UI content's slots, or nothing on any failure (decoration, never reported).
  std::optional<Json> content_slots() const;

 private:
  std::string path_from_config(const char* member, const char* fallback) const;
  std::string unreachable() const;  // with the advice to check the connection

  Json config_;
  std::string base_;
  size_t max_reply_;
};

// The part header's file name as sent: quotes and line breaks (and other control characters)
// become "_", so the name cannot break out of its header.
std::string multipart_filename(std::string_view name);

}  // namespace ov::service
