#pragma once

#include <string>

#include "net/http_client.h"

namespace ov::tally {

// The message shown to the user for the last failed exchange with the gateway at `base_url`.
std::string friendly_error(const std::string& base_url, const net::TransportError& failure);

// "connect" (nothing accepted the connection in time), "timeout" (connected, then silence) or
// "other".
std::string kind_of(const net::TransportError& failure);

}  // namespace ov::tally
