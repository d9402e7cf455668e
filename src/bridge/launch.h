#pragma once

#include <optional>

#include "app/config.h"
#include "util/clock.h"
#include "bridge/demo_run.h"

namespace ov::bridge {

// The program's command line: --serve, --demo and --port N in any order, each at most once.
struct LaunchOptions {
  bool serve = false;  // the bridge alone; without it, the desktop program
  bool demo = false;
  int port = app::BRIDGE_PORT;
};

// Nothing when the arguments are of another kind (--version, --help, anything unknown).
std::optional<LaunchOptions> launch_options(int argc, char** argv);

// The bridge without a window, in the foreground, logging each request; prints the window's
// address with the per-run key once on standard output so that a developer can open the UI
// in a browser (the key is never logged). `demo` runs it against the run `make_demo` makes
// (simulated peers in this process, with state kept apart from the real one; refused when
// empty, in a build without the demo). Returns the exit code.
int serve_headless(const app::Environment& env, std::shared_ptr<util::Clock> clock, bool demo, int port,
                   const DemoMaker& make_demo);

// The command line of everything but the desktop program (which the launcher starts itself):
//   --serve [--demo] [--port N]   serve_headless
//   [--demo] [--port N]           the same (the launcher's fallback when there is no display)
//   --version                     the name and version
//   --help                        the whole command line
// Returns the process's exit code.
int launch(int argc, char** argv, const app::Environment& env, std::shared_ptr<util::Clock> clock, const DemoMaker& make_demo);

}  // namespace ov::bridge
