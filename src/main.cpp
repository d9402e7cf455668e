// The launcher of the connector. It gives a program started from the desktop somewhere to
// write, records every failure that ends the process in the crash log, then runs a command of
// the command line, or starts the desktop program (the window and the tray), or the bridge alone.
#include <iostream>
#include <optional>

#include "app/config.h"
#include "bridge/launch.h"
#include "cli/arguments.h"
#include "cli/commands.h"
#include "desktop/crash_log.h"
#include "desktop/shell.h"
#include "desktop/window.h"
#include "platform/program.h"

int main(int argc, char** argv) {
  ov::platform::ensure_standard_streams();
  ov::desktop::record_failures();
  if (argc > 1 && ov::cli::is_command(argv[1])) return ov::cli::run(argc, argv);
  if (std::optional<ov::desktop::ShellOptions> options = ov::desktop::shell_options(argc, argv)) {
    if (ov::desktop::open_desktop()) ov::desktop::run_shell(*options);  // ends the process
    std::cerr << ov::app::APP_NAME << ": there is no display to show the window on; serving without it.\n";
    return ov::bridge::serve_headless(options->demo, options->port);
  }
  return ov::bridge::launch(argc, argv);
}
