// ovservice-sim: serves the parts of the Ordovan service the connector calls, for tests and
// for running the connector by hand (OV_API_BASE=http://127.0.0.1:<port>).
#include <pthread.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "service_sim.h"

namespace {

void usage() {
  std::fprintf(stderr,
               "usage: ovservice-sim [--port N]\n"
               "  --port  port on 127.0.0.1 (default 8790; 0 picks a free port)\n"
               "The control API is on the same port under /_sim/.\n");
}

bool read_port(const char* text, int& out) {
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  if (!end || *end || value < 0 || value > 65535) return false;
  out = static_cast<int>(value);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int port = 8790;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--port" && i + 1 < argc && read_port(argv[++i], port)) continue;
    usage();
    return 2;
  }

  // Block the stop signals before any thread starts, so that only sigwait below sees them.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  ov::sim::ServiceSimulator sim;
  try {
    sim.start(port);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "ovservice-sim: %s\n", e.what());
    return 1;
  }
  std::printf("%s\n", sim.base_url().c_str());
  std::fflush(stdout);

  int signal = 0;
  sigwait(&stop_signals, &signal);
  sim.stop();
  return 0;
}
