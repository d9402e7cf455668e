#include "bridge/launch.h"

#include <charconv>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "app/config.h"
#include "app/store.h"
#include "bridge/bridge_state.h"
#include "bridge/demo_run.h"
#include "bridge/frame/log.h"
#include "bridge/frame/server.h"
#include "bridge/login_start.h"
#include "bridge/routes/route_table.h"

namespace ov::bridge {
namespace {

void print_usage(std::ostream& out) {
  out << "Usage: ordovan-connector [--demo] [--port N]\n"
         "       ordovan-connector --serve [--demo] [--port N] | --version | --help\n"
         "  (none)     the desktop program: the window and the tray icon; started again, it\n"
         "             brings the running copy's window to the front\n"
         "  --demo     against a simulated TallyPrime and service started in this process,\n"
         "             keeping its own state apart from the real one\n"
         "  --port N   serve the bridge on port N instead of "
      << app::BRIDGE_PORT
      << "\n"
         "  --serve    the bridge alone in the foreground on http://"
      << app::BRIDGE_HOST << ":PORT/, without a window\n"
         "             (prints the window's address with this run's key once)\n"
         "  --version  print the name and version\n"
         "  --help     print this text\n"
         "\n"
         "Usage: ordovan-connector check|import|settle|status [OPTIONS]\n"
         "  the main road without a window (run a command with --help for its options)\n";
}

// The state of the bridge on `port`; nothing, having said why, when another copy holds it.
std::unique_ptr<app::Store> open_store(const app::Environment& env, const util::Clock& clock, int port) {
  try {
    return std::make_unique<app::Store>(env.state_file(), app::this_process("the bridge", port, clock), clock);
  } catch (const app::StateFolderHeld& held) {
    std::cerr << app::APP_NAME << ": " << held.what() << " Stop that copy, or use it, then start this again.\n";
    return nullptr;
  }
}

// Binds `server` to the loopback address on `port`: the root address it serves
// ("http://127.0.0.1:N/"), or nothing, having said why and `hint` (what to try).
std::optional<std::string> bind_loopback(BridgeServer& server, int port, std::string_view hint) {
  const std::string host(app::BRIDGE_HOST);
  try {
    server.bind(host, port);
  } catch (const std::exception& e) {
    std::cerr << app::APP_NAME << ": " << e.what() << " (" << hint << ")\n";
    return std::nullopt;
  }
  return "http://" + host + ":" + std::to_string(server.port()) + "/";
}

int serve(const app::Environment& env, std::shared_ptr<util::Clock> clock, int port) {
  set_log_level(LogLevel::info);
  std::unique_ptr<app::Store> held = open_store(env, *clock, port);
  if (!held) return 1;
  app::Store& store = *held;
  BridgeOptions options;
  options.environment = env;
  options.clock = clock;  // the store keeps using it too
  BridgeState state(store, std::move(options));
  BridgeServer server(state);
  install_routes(server);
  const std::optional<std::string> root = bind_loopback(server, port, "is another copy running?");
  if (!root) return 1;
  log_info("bridge listening on " + *root + ", UI files from " + state.webui_dir().string() + ", service at " +
           state.api_base());
  // Development mode only: the address the window would open, printed once and never logged.
  std::cout << *root << "?k=" << env.local_key << std::endl;
  server.run();
  (void)store.compact();  // a clean exit leaves state.json whole
  return 0;
}

std::optional<int> port_number(std::string_view text) {
  int port = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  if (error != std::errc() || end != text.data() + text.size() || port < 1 || port > 65535) return std::nullopt;
  return port;
}

// The headless demo: a demo run served by the bridge in the foreground, printing the
// window's address with this run's key.
int serve_demo(const app::Environment& env, std::shared_ptr<util::Clock> clock, const DemoMaker& make_demo, int port) {
  set_log_level(LogLevel::info);
  std::unique_ptr<DemoRun> demo;
  try {
    if (!make_demo) throw std::runtime_error(app::NO_DEMO);
    demo = make_demo();
  } catch (const std::exception& e) {
    std::cerr << app::APP_NAME << ": " << e.what() << "\n";
    return 1;
  }
  BridgeOptions options = demo->bridge_options();
  options.environment = env;
  options.environment.data_dir = demo->data_dir();
  options.clock = std::move(clock);
  BridgeState state(demo->store(), std::move(options));
  demo->sign_in(state);
  BridgeServer server(state);
  install_routes(server);
  demo->add_routes(server.routes());
  const std::optional<std::string> address = bind_loopback(server, port, "is another copy running? try --port N");
  if (!address) return 1;
  log_info("demo bridge listening on " + *address + ", UI files from " + state.webui_dir().string());
  demo->print_banner(*address + "?k=" + env.local_key);
  server.run();
  return 0;
}

}  // namespace

std::optional<LaunchOptions> launch_options(int argc, char** argv) {
  LaunchOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg(argv[i]);
    if (arg == "--serve" && !options.serve) {
      options.serve = true;
    } else if (arg == "--demo" && !options.demo) {
      options.demo = true;
    } else if (arg == "--port" && i + 1 < argc) {
      std::optional<int> port = port_number(argv[++i]);
      if (!port) return std::nullopt;
      options.port = *port;
    } else {
      return std::nullopt;
    }
  }
  return options;
}

int serve_headless(const app::Environment& env, std::shared_ptr<util::Clock> clock, bool demo, int port,
                   const DemoMaker& make_demo) {
  if (demo) return serve_demo(env, std::move(clock), make_demo, port);
  return serve(env, std::move(clock), port);
}

int launch(int argc, char** argv, const app::Environment& env, std::shared_ptr<util::Clock> clock, const DemoMaker& make_demo) {
  const std::string_view command = argc == 2 ? std::string_view(argv[1]) : std::string_view();
  if (command == "--version") {
    std::cout << app::APP_NAME << " " << app::VERSION << "\n";
    return 0;
  }
  if (command == "--help" || command == "-h") {
    print_usage(std::cout);
    return 0;
  }
  if (command == FORGET_LOGIN_START_OPTION) return platform::set_start_at_login(connector_login_item(), false) ? 0 : 1;
  if (std::optional<LaunchOptions> options = launch_options(argc, argv); options && argc > 1)
    return serve_headless(env, std::move(clock), options->demo, options->port, make_demo);
  print_usage(std::cerr);
  return 2;
}

}  // namespace ov::bridge
