/*
 * Turns a transport failure into a message for the user or a short word for its kind. Both
 * switches leave `other` to the return after them and have no default, so a compiler can warn when
 * a new kind is not handled.
 */
#include "tally/gateway_errors.h"

namespace ov::tally {

// The address and the failure's own text appear only in the last message; the other two are fixed.
std::string friendly_error(const std::string& base_url, const net::TransportError& failure) {
  switch (failure.kind()) {
    case net::TransportFailure::connect:
      return "Tally isn't accepting connections. Open TallyPrime, load your company, and turn the gateway on "
             "(F1 \u2192 Settings \u2192 Connectivity \u2192 TallyPrime acts as Both, Port 9000).";
    // Silence does not show whether the request was carried out, hence the warning about sending
    // again.
    case net::TransportFailure::timeout:
      return "Tally stopped responding \u2014 it is almost always showing a dialog box that blocks the gateway. "
             "Switch to TallyPrime, dismiss any prompt so you are back at the Gateway screen, then try again. "
             "Important: check your Day Book first \u2014 if this was an import, some vouchers may already have "
             "been created, and re-sending without checking could duplicate them.";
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
