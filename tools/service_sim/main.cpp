// ovservice-sim: serves the parts of the Ordovan service the connector calls, for tests and
// for running the connector by hand (OV_API_BASE=http://127.0.0.1:<port>).
#include <cstdio>
#include <string>

#include "service_sim.h"
#include "tools/common/peer_main.h"

namespace {

void usage() {
  std::fprintf(stderr,
               "usage: ovservice-sim [--port N]\n"
               "  --port  port on 127.0.0.1 (default 8790; 0 picks a free port)\n"
               "The control API is on the same port under /_sim/.\n");
}

}  // namespace

int main(int argc, char** argv) {
  int port = 8790;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--port" && i + 1 < argc && ov::sim::read_port_argument(argv[++i], port)) continue;
    usage();
    return 2;
  }

  ov::sim::StopSignals stop_signals;

  ov::sim::ServiceSimulator sim;
  try {
    sim.start(port);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "ovservice-sim: %s\n", e.what());
    return 1;
  }
  std::printf("%s\n", sim.base_url().c_str());
  std::fflush(stdout);

  stop_signals.wait();
  sim.stop();
  return 0;
}
