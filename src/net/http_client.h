#pragma once

#include <chrono>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/clock.h"

namespace ov::net {

using Headers = std::vector<std::pair<std::string, std::string>>;

// One part of a multipart/form-data body.
struct FormPart {
  std::string name;
  std::string filename;  // "" for a plain field
  std::string content_type;
  std::string data;
};

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  Headers headers;
  std::string body;
  // Limit for establishing the TCP connection (and TLS handshake).
  std::chrono::milliseconds connect_timeout{5000};
  // Limit for the reply once connected: the whole exchange may take connect + reply time.
  std::chrono::milliseconds reply_timeout{30000};
  bool follow_redirects = false;
  // When not empty, the body is these parts as multipart/form-data with a random boundary,
  // and `body` is not sent.
  std::vector<FormPart> form;
  // A reply body longer than this ends the exchange as a transport failure ("other"); 0 means
  // no limit. Peers off this computer get a limit, so a broken one cannot fill the memory.
  size_t max_reply_bytes = 0;
  // Where the reply time-out is measured; none: the system's clock. Must outlive the exchange.
  const util::Clock* clock = nullptr;
};

struct HttpResponse {
  long status = 0;
  std::string body;
  Headers headers;  // names as received

  // The first header of that name (case-insensitive), "" when absent.
  std::string header(std::string_view name) const;
};

enum class TransportFailure { connect, timeout, other };

// The exchange did not complete: no connection, no reply in time, or a broken transfer.
// An HTTP status of any value is not a transport failure.
class TransportError : public std::runtime_error {
 public:
  TransportError(TransportFailure kind, const std::string& what) : std::runtime_error(what), kind_(kind) {}
  TransportFailure kind() const { return kind_; }

 private:
  TransportFailure kind_;
};

// Performs one exchange over a new connection (no reuse), verifying TLS certificates.
// Thread-safe. Throws TransportError.
HttpResponse perform(const HttpRequest& request);

}  // namespace ov::net
