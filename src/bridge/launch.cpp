#include "bridge/launch.h"

#include <charconv>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "app/config.h"
#include "app/store.h"
#include "bridge/bridge_state.h"
#include "bridge/demo.h"
#include "bridge/frame/log.h"
#include "bridge/frame/server.h"

namespace ov::bridge {
namespace {

void print_usage(std::ostream& out) {
  out << "Usage: ordovan-connector [--serve | --demo [--port N] | --version | --help]\n"
         "  --serve    run the bridge alone in the foreground on http://"
      << app::BRIDGE_HOST << ":" << app::BRIDGE_PORT
      << "/\n"
         "             (prints the window's address with this run's key once)\n"
         "  --demo     the same against a simulated TallyPrime and service started in this\n"
         "             process, keeping its own state apart from the real one; --port N\n"
         "             serves the bridge on port N instead\n"
         "  --version  print the name and version\n"
         "  --help     print this text\n";
}

int serve() {
  set_log_level(LogLevel::info);
  app::Store store;
  BridgeState state(store);
  BridgeServer server(state);
  const std::string host(app::BRIDGE_HOST);
  try {
    server.bind(host, app::BRIDGE_PORT);
  } catch (const std::exception& e) {
    std::cerr << app::APP_NAME << ": " << e.what() << " (is another copy running?)\n";
    return 1;
  }
  const std::string root = "http://" + host + ":" + std::to_string(server.port()) + "/";
  log_info("bridge listening on " + root + ", UI files from " + state.webui_dir().string() + ", service at " +
           state.api_base());
  // Development mode only: the address the window would open, printed once and never logged.
  std::cout << root << "?k=" << app::LOCAL_KEY() << std::endl;
  server.run();
  return 0;
}

// --demo [--port N]; nothing when the arguments do not fit.
std::optional<DemoOptions> demo_options(int argc, char** argv) {
  DemoOptions options;
  if (argc == 2) return options;
  if (argc != 4 || std::string_view(argv[2]) != "--port") return std::nullopt;
  const std::string_view text(argv[3]);
  int port = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  if (error != std::errc() || end != text.data() + text.size() || port < 1 || port > 65535) return std::nullopt;
  options.port = port;
  return options;
}

}  // namespace

int launch(int argc, char** argv) {
  std::string_view command = argc > 1 ? std::string_view(argv[1]) : std::string_view("--serve");
  if (command == "--demo") {
    if (auto options = demo_options(argc, argv)) return run_demo(*options);
    print_usage(std::cerr);
    return 2;
  }
  if (argc > 2) command = "";
  if (command == "--version") {
    std::cout << app::APP_NAME << " " << app::VERSION << "\n";
    return 0;
  }
  if (command == "--help" || command == "-h") {
    print_usage(std::cout);
    return 0;
  }
  if (command == "--serve") return serve();
  print_usage(std::cerr);
  return 2;
}

}  // namespace ov::bridge
