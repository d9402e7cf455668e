// A test build of the desktop program, the only one that reads its standard input: each line
// "show" or "quit" calls the very action that the tray menu's item of that name calls. Under a
// bare X server no tray host shows the icon, so the tests reach the menu's entry points here.
// With --record-opened first, whatever the program would open in the browser is printed as a
// line "opened ADDRESS" instead.
#include <cstring>
#include <iostream>
#include <string>
#include <thread>

#include "desktop/crash_log.h"
#include "desktop/shell.h"
#include "desktop/window.h"
#include "demo/demo_session.h"
#include "platform/desktop.h"

int main(int argc, char** argv) {
  const ov::app::Environment environment = ov::app::read_environment();
  ov::desktop::record_failures(environment.local_key);
  if (argc > 1 && std::strcmp(argv[1], "--record-opened") == 0) {
    ov::platform::set_open_handler([](const std::string& target) {
      std::cout << "opened " << target << std::endl;
      return true;
    });
    argv[1] = argv[0];
    --argc;
    ++argv;
  }
  std::optional<ov::desktop::ShellOptions> options = ov::desktop::shell_options(argc, argv);
  if (!options || !ov::desktop::open_desktop()) return 3;
  options->environment = environment;
  options->make_demo = ov::demo::demo_maker();
  options->on_tray_started = [](const ov::desktop::TrayActions& actions) {
    std::thread([actions] {
      for (std::string line; std::getline(std::cin, line);) {
        if (line == "show") actions.show();
        if (line == "quit") actions.quit();
      }
    }).detach();
  };
  ov::desktop::run_shell(*options);
}
