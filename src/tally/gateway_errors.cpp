#include "tally/gateway_errors.h"

namespace ov::tally {

namespace {

// The port of "http://host:port", for telling the user which port the gateway must be on; "" when
// the address names none.
std::string port_of(const std::string& base_url) {
  const size_t colon = base_url.rfind(':');
  if (colon == std::string::npos) return "";
  std::string port;
  for (size_t i = colon + 1; i < base_url.size() && base_url[i] >= '0' && base_url[i] <= '9'; ++i) port += base_url[i];
  return port;
}

}  // namespace

std::string friendly_error(const std::string& base_url, const net::TransportError& failure) {
  switch (failure.kind()) {
    case net::TransportFailure::connect: {
      const std::string port = port_of(base_url);
      return "Tally isn't accepting connections. Open TallyPrime, load your company, and turn the gateway on "
             "(F1 \u2192 Settings \u2192 Connectivity \u2192 TallyPrime acts as Both" +
             (port.empty() ? std::string() : ", Port " + port) + ").";
    }
    case net::TransportFailure::timeout:
      // A send parks each batch before posting it and checks TallyPrime for it before sending
      // again, so trying again cannot put a voucher in twice.
      return "Tally stopped responding \u2014 it is almost always showing a dialog box that blocks the gateway. "
             "Switch to TallyPrime, dismiss any prompt so you are back at the Gateway screen, then try again.";
    case net::TransportFailure::other:
      break;
  }
  return "Could not talk to Tally at " + base_url + ": " + failure.what();
}

std::string kind_of(const net::TransportError& failure) {
  switch (failure.kind()) {
    case net::TransportFailure::connect:
      return "connect";
    case net::TransportFailure::timeout:
      return "timeout";
    case net::TransportFailure::other:
      break;
  }
  return "other";
}

}  // namespace ov::tally
