// ovtally-sim: serves TallyPrime's XML gateway from in-memory companies for tests and the demo.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tally_sim.h"

namespace {

void usage() {
  std::fprintf(stderr,
               "usage: ovtally-sim [--port N] [--control-port N] [--fixture FILE|NAME] [--educational]\n"
               "  --port          gateway port (default 9000; 0 picks a free port)\n"
               "  --control-port  JSON control API port (default 9100; 0 picks one; -1 for none)\n"
               "  --fixture       a fixture file, or the name of one in tools/tally_sim/fixtures (default trading)\n");
}

bool read_int(const char* text, int& out) {
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  if (!end || *end || value < -1 || value > 65535) return false;
  out = static_cast<int>(value);
  return true;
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
    if (arg == "--port" && has_value && read_int(argv[++i], port)) continue;
    if (arg == "--control-port" && has_value && read_int(argv[++i], control_port)) continue;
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

  // Block the stop signals before any thread starts, so that only sigwait below sees them.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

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

  int received = 0;
  sigwait(&stop_signals, &received);
  sim.stop();
  return 0;
}
