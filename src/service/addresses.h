#pragma once

#include <string_view>

namespace ov::service {

// True for an address a password, a session token or a sign-in may travel to: https to any
// host, or plain http to this computer (localhost, 127.0.0.1 or [::1], with any port). The
// host is read whole, so "http://localhost.example.com" is not this computer.
bool secure_or_local_address(std::string_view url);

// True when `token` may be sent as a cookie value: 1 to 4096 of the characters a cookie
// value may hold (printable ASCII without blanks, quotes, commas, semicolons and
// backslashes). Anything else could add headers or cookies to every later request.
bool cookie_safe(std::string_view token);

}  // namespace ov::service
