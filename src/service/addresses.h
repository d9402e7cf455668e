#pragma once

#include <string_view>

#include "util/address.h"

namespace ov::service {

using util::secure_or_local_address;

// True when `token` may be sent as a cookie value: 1 to 4096 of the characters a cookie
// value may hold (printable ASCII without blanks, quotes, commas, semicolons and
// backslashes). Anything else could add headers or cookies to every later request.
bool cookie_safe(std::string_view token);

}  // namespace ov::service
