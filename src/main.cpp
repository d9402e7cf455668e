// The launcher of the connector. It gives a program started from the desktop somewhere to
// write, records every failure that ends the process in the crash log, then runs a command of
// the command line, or starts the desktop program (the window and the tray), or the bridge alone.
#include <iostream>
#include <memory>
#include <optional>

#include "app/config.h"
#include "util/clock.h"
#include "bridge/launch.h"
#include "cli/arguments.h"
#include "cli/commands.h"
#include "desktop/crash_log.h"
#include "desktop/shell.h"
#include "desktop/window.h"
#include "platform/program.h"
#if OV_WITH_DEMO
#include "demo/demo_session.h"
#endif

namespace {

// The demo, composed here above everything else: the libraries below know no simulator.
#if OV_WITH_DEMO
ov::bridge::DemoMaker demo_maker() { return ov::demo::demo_maker(); }
ov::cli::DemoGatewayMaker demo_gateway_maker() { return ov::demo::demo_gateway_maker(); }
#else
ov::bridge::DemoMaker demo_maker() { return {}; }
ov::cli::DemoGatewayMaker demo_gateway_maker() { return {}; }
#endif

}  // namespace

int main(int argc, char** argv) {
  ov::platform::ensure_standard_streams();
  // The one reading of the process's surroundings; everything below is handed what it needs.
  const ov::app::Environment environment = ov::app::read_environment();
  // The one clock of the run: calendar time and a monotonic scale for ages and deadlines.
  const std::shared_ptr<ov::util::Clock> clock = std::make_shared<ov::util::SystemClock>();
  ov::desktop::record_failures(environment.local_key);
  if (argc > 1 && ov::cli::is_command(argv[1])) return ov::cli::run(argc, argv, environment, clock, demo_gateway_maker());
  if (std::optional<ov::desktop::ShellOptions> options = ov::desktop::shell_options(argc, argv)) {
    options->environment = environment;
    options->clock = clock;
    options->make_demo = demo_maker();
    if (ov::desktop::open_desktop()) ov::desktop::run_shell(*options);  // ends the process
    std::cerr << ov::app::APP_NAME << ": there is no display to show the window on; serving without it.\n";
    return ov::bridge::serve_headless(environment, options->clock, options->demo, options->port, options->make_demo);
  }
  return ov::bridge::launch(argc, argv, environment, clock, demo_maker());
}
