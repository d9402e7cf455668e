#pragma once

#include <string>

namespace ov::platform {

// Opens a TCP connection to (`host`, `port`) and closes it at once. True when it was accepted
// within `timeout_seconds` (the whole attempt, name lookup included); false on any error or
// time-out. Works on every system.
bool tcp_connect_succeeds(const std::string& host, int port, double timeout_seconds);

}  // namespace ov::platform
