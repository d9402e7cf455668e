#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "app/config.h"
#include "util/clock.h"
#include "bridge/demo_run.h"
#include "desktop/tray.h"

namespace ov::desktop {

// How long Quit waits for a running job (one holding the busy lock) to finish its step before
// the process ends anyway: a batch in flight is parked on disk and settled at the next start.
inline constexpr std::chrono::seconds QUIT_JOB_WAIT{5};

struct ShellOptions {
  // The run's key, origins, service base and folder, read once by the program's main.
  app::Environment environment;
  // The run's clock; the program's main hands down the one it made.
  std::shared_ptr<util::Clock> clock = std::make_shared<util::SystemClock>();
  int port = app::BRIDGE_PORT;
  bool demo = false;  // simulated TallyPrime and service, with the demo's own state
  // Makes the demo's run; the program's main sets it in a build with the demo.
  bridge::DemoMaker make_demo;
  // Test builds only: handed the tray menu's actions once the tray runs, on the window's
  // thread, so a test can drive the very functions the menu calls.
  std::function<void(const TrayActions&)> on_tray_started;
};

// The desktop program's command line: nothing, "--demo", "--port N" or both. Nothing when
// the arguments are of another kind (--serve, --version, --help: the launcher's own).
std::optional<ShellOptions> shell_options(int argc, char** argv);

// The desktop program, in this order: holds the named mutex; claims the bridge port (or shows
// the running copy's window, or warns that it does not answer, and returns); sets up the
// bridge and refreshes its configuration; serves the bridge on a background thread; waits for
// it; opens the window on the bridge's address with the run's key; registers the show
// callback; starts the tray; runs the window's event loop. open_desktop() must have
// succeeded on this thread. Never returns: it ends the process with status 0 after Quit or
// when the running copy was shown, 1 after the warning. Throws when the start fails.
[[noreturn]] void run_shell(const ShellOptions& options);

// Ends the process at once with `status` once standard output and error are flushed, without
// running static destructors or exit handlers: the window system's and the bridge's threads
// may still be using what they would tear down.
[[noreturn]] void end_process(int status);

}  // namespace ov::desktop
