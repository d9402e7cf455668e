// The launcher of the connector. Until the desktop shell exists it runs the bridge alone.
#include <cstring>
#include <iostream>
#include <string_view>

#include "app/config.h"

#ifdef OV_HAVE_BRIDGE
#include "bridge/launch.h"
#include "cli/arguments.h"
#include "cli/commands.h"
#endif

int main(int argc, char** argv) {
#ifdef OV_HAVE_BRIDGE
  if (argc > 1 && ov::cli::is_command(argv[1])) return ov::cli::run(argc, argv);
  return ov::bridge::launch(argc, argv);
#else
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--version") {
      std::cout << ov::app::APP_NAME << " " << ov::app::VERSION << "\n";
      return 0;
    }
  }
  std::cout << ov::app::APP_NAME << " " << ov::app::VERSION << ": the bridge is not built yet.\n";
  return 0;
#endif
}
