#pragma once

#include <string_view>

namespace ov::util {

// True for an address a password, a session token or a sign-in may travel to: https to any
// host, or plain http to this computer (localhost, 127.0.0.1 or [::1], with any port). The
// host is read whole, so "http://localhost.example.com" is not this computer.
bool secure_or_local_address(std::string_view url);

}  // namespace ov::util
