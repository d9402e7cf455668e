#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "platform/listen_socket.h"

namespace ov::desktop {

// Limit of one request asking the running copy to show its window.
inline constexpr std::chrono::milliseconds SHOW_TIMEOUT{4000};
// How long a second start keeps asking a copy that has the port but does not answer yet: a
// first copy fetches the remote configuration (up to 10 s) and starts its server after it
// has taken the port.
inline constexpr std::chrono::milliseconds START_WINDOW{20000};

// What a program holding the bridge port said to GET /show.
enum class ShowAnswer {
  shown,     // the connector's own answer: status 200 and a JSON object with `ok` true
  command_running,  // the command line's answer while one of its commands runs (503)
  refused,   // any other answer: another program holds the port
  silent,    // no answer in time (or no connection): a copy still starting, or a stuck one
};

// Asks the program on `host`:`port` to show its window.
ShowAnswer ask_to_show(const std::string& host, int port, std::chrono::milliseconds timeout = SHOW_TIMEOUT);

// The outcome of a start's claim on the bridge port.
struct PortClaim {
  enum class Outcome {
    serve,   // this copy holds the port: `socket` listens on it and is the bridge's to serve
    raised,  // the running copy has shown its window: end quietly
    stale,   // the port is held by something that does not answer as the connector: warn
    command_running,  // a command of the command line holds the port: say so
  };
  Outcome outcome = Outcome::stale;
  std::intptr_t socket = platform::NO_SOCKET;
};

// Takes the bridge port for this copy by binding its real listening socket, so two copies
// started together can never both serve. When another program holds the port, asks it to
// show its window; while it gives no answer, asks again (and tries the port again, in case it
// was let go) until `start_window` has passed. Writes nothing.
PortClaim claim_bridge_port(const std::string& host, int port, std::chrono::milliseconds start_window = START_WINDOW);

// Waits until a TCP connection to `host`:`port` is accepted or `timeout` has passed; returns
// either way (true when it was accepted).
bool wait_until_ready(const std::string& host, int port, std::chrono::milliseconds timeout = std::chrono::seconds(8));

}  // namespace ov::desktop
