// ovtally-sim: serves TallyPrime's XML gateway from in-memory companies for tests and the demo.
#include <cstdio>
#include <string>

#include "tally_sim.h"
#include "tools/common/peer_main.h"

namespace {

void usage() {
  std::fprintf(stderr,
               "usage: ovtally-sim [--port N] [--control-port N] [--fixture FILE|NAME] [--educational]\n"
               "  --port          gateway port (default 9000; 0 picks a free port)\n"
               "  --control-port  JSON control API port (default 9100; 0 picks one; -1 for none)\n"
               "  --fixture       a fixture file, or the name of one in tools/tally_sim/fixtures (default trading)\n");
}

}  // namespace

int main(int argc, char** argv) {
  int port = 9000;
  int control_port = 9100;
  std::string fixture = "trading";
  bool educational = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    bool has_value = i + 1 < argc;
    if (arg == "--port" && has_value && ov::sim::read_port_argument(argv[++i], port)) continue;
    if (arg == "--control-port" && has_value && ov::sim::read_port_argument(argv[++i], control_port, -1)) continue;
    if (arg == "--fixture" && has_value) {
      fixture = argv[++i];
      continue;
    }
    if (arg == "--educational") {
      educational = true;
      continue;
    }
    usage();
    return 2;
  }

  ov::sim::StopSignals stop_signals;

  ov::sim::TallySimulator sim;
  try {
    bool is_name = fixture.find('/') == std::string::npos && fixture.find(".json") == std::string::npos;
    sim.load_fixture_file(is_name ? ov::sim::TallySimulator::fixture_path(fixture) : fixture);
    sim.set_educational_mode(educational);
    sim.start(port, control_port);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "ovtally-sim: %s\n", e.what());
    return 1;
  }
  std::printf("gateway %s\n", sim.base_url().c_str());
  if (sim.control_port() > 0) std::printf("control %s\n", sim.control_base_url().c_str());
  std::printf("company %s\n", sim.current_company().c_str());
  std::fflush(stdout);

  stop_signals.wait();
  sim.stop();
  return 0;
}
