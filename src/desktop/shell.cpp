#include "desktop/shell.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>

#include "app/config.h"
#include "app/store.h"
#include "bridge/bridge_state.h"
#include "bridge/demo_run.h"
#include "bridge/frame/port_holder.h"
#include "bridge/frame/server.h"
#include "bridge/launch.h"
#include "bridge/routes/route_table.h"
#include "desktop/instance.h"
#include "desktop/window.h"
#include "platform/desktop.h"
#include "platform/listen_socket.h"

namespace ov::desktop {
namespace {

const std::string HOST(app::BRIDGE_HOST);

std::string stale_text() {
  return std::string(app::APP_NAME) + " is already running but is not responding.\n\n" +
         "Open Task Manager, end every OrdovanConnector task, then start it again.";
}

// The bridge with what it stands on; made once this copy owns the port.
struct Bridge {
  std::unique_ptr<bridge::DemoRun> demo;
  std::unique_ptr<app::Store> store;
  std::unique_ptr<bridge::BridgeState> state;
  std::unique_ptr<bridge::BridgeServer> server;
};

std::unique_ptr<Bridge> set_up_bridge(const ShellOptions& options, std::intptr_t socket) {
  auto b = std::make_unique<Bridge>();
  app::Store* store = nullptr;
  bridge::BridgeOptions bridge_options;
  if (options.demo) {
    if (!options.make_demo) throw std::runtime_error(app::NO_DEMO);
    b->demo = options.make_demo();
    store = &b->demo->store();
    bridge_options = b->demo->bridge_options();
  } else {
    b->store = std::make_unique<app::Store>(options.environment.state_file(),
                                            app::this_process("the connector's window", options.port, *options.clock),
                                            *options.clock);
    store = b->store.get();
  }
  bridge_options.environment = options.environment;
  if (b->demo) bridge_options.environment.data_dir = b->demo->data_dir();
  bridge_options.clock = options.clock;
  b->state = std::make_unique<bridge::BridgeState>(*store, bridge_options);
  if (b->demo) b->demo->sign_in(*b->state);
  b->server = std::make_unique<bridge::BridgeServer>(*b->state);
  bridge::install_routes(*b->server);
  if (b->demo) b->demo->add_routes(b->server->routes());
  b->server->adopt(socket);
  return b;
}

// A window with nothing to show is no start: say so in the crash log rather than open a
// window that shows an error page.
void require_ui_files(const std::filesystem::path& webui) {
  const std::filesystem::path index = webui / "index.html";
  std::ifstream in(index, std::ios::binary);
  if (!in || in.peek() == std::ifstream::traits_type::eof())
    throw std::runtime_error("The connector's window files cannot be read: " + index.string());
}

void refresh_config_ignoring_failure(bridge::BridgeState& state) {
  try {
    state.refresh_config();
  } catch (...) {
    // The configuration then stands at its defaults; the refresher tries again.
  }
}

}  // namespace

void end_process(int status) {
  // Only the two output streams: flushing every stream would wait on one that a thread is
  // blocked reading.
  std::cout.flush();
  std::cerr.flush();
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(status);
}

namespace {

// Ends the process after Quit, in bounded time. New connections are refused at once, and a
// placeholder keeps the port so that no new copy starts on the same state file while a
// running job finishes its step (a second start keeps asking meanwhile and takes the port
// once this process is gone). Static destructors never run: they would tear down objects
// that the bridge's worker threads still use.
[[noreturn]] void end_after_quit(Bridge& b) {
  b.server->request_stop();
  std::intptr_t placeholder = platform::open_listen_socket(HOST.c_str(), b.server->port());
  std::unique_lock<bridge::BusyLock> job(b.state->busy(), std::defer_lock);
  (void)job.try_lock_for(QUIT_JOB_WAIT);
  (void)b.state->store().compact();  // leaves state.json whole for the next start
  (void)placeholder;  // closed by the end of the process, not before
  end_process(0);
}

WindowSettings window_settings(int port, const app::Environment& environment) {
  WindowSettings settings;
  settings.title = std::string(app::APP_NAME);
  settings.origin = "http://" + HOST + ":" + std::to_string(port);
  settings.url = settings.origin + "/?k=" + environment.local_key;
  settings.data_dir = environment.data_dir;
  return settings;
}

}  // namespace

std::optional<ShellOptions> shell_options(int argc, char** argv) {
  std::optional<bridge::LaunchOptions> launch = bridge::launch_options(argc, argv);
  if (!launch || launch->serve) return std::nullopt;
  ShellOptions options;
  options.demo = launch->demo;
  options.port = launch->port;
  return options;
}

void run_shell(const ShellOptions& options) {
  platform::hold_named_mutex(std::string(app::APP_MUTEX));  // for the installer; a failure is ignored

  PortClaim claim = claim_bridge_port(HOST, options.port);
  if (claim.outcome == PortClaim::Outcome::raised) end_process(0);
  if (claim.outcome == PortClaim::Outcome::command_running) {
    const std::string text = std::string(app::APP_NAME) + " cannot start now: " + bridge::COMMAND_RUNNING +
                             ".\n\nStart it again when the command has finished.";
    std::cerr << text << "\n";
    show_warning(std::string(app::APP_NAME), text);
    end_process(1);
  }
  if (claim.outcome == PortClaim::Outcome::stale) {
    std::cerr << stale_text() << "\n";
    show_warning(std::string(app::APP_NAME), stale_text());
    end_process(1);
  }

  std::unique_ptr<Bridge> b;
  try {
    b = set_up_bridge(options, claim.socket);
  } catch (const app::StateFolderHeld& held) {
    // Another copy on another port keeps these records; this one must not touch them.
    const std::string text = std::string(held.what()) + "\n\nUse that copy's window, or quit it from its tray icon, then start this again.";
    std::cerr << text << "\n";
    show_warning(std::string(app::APP_NAME), text);
    end_process(1);
  }
  require_ui_files(b->state->webui_dir());
  refresh_config_ignoring_failure(*b->state);
  b->server->start();
  if (b->demo) b->demo->print_banner("");
  wait_until_ready(HOST, options.port);

  const WindowSettings settings = window_settings(options.port, b->state->environment());
  std::unique_ptr<Window> window;
  bool in_browser = false;
  try {
    window = open_window(settings);
  } catch (const WebViewUnavailable& missing) {
    // Never a dead start: the same pages in the user's browser, and the tray says why.
    std::cerr << app::APP_NAME << ": " << missing.what() << "; the window opens in the web browser\n";
    window = open_browser_window(settings);
    in_browser = true;
  }
  Window* w = window.get();
  b->state->set_show_callback([w] { w->show(); });

  std::atomic<bool> quitting{false};
  std::unique_ptr<Tray> tray;
  TrayActions actions;
  actions.show = [w] {
    try {
      w->show();
    } catch (...) {
    }
  };
  actions.quit = [&quitting, &b, w, &tray] {
    quitting = true;
    b->server->request_stop();
    try {
      w->destroy();
    } catch (...) {
    }
    if (tray) tray->stop();
  };
  if (in_browser) actions.get_runtime = [] { platform::open_in_browser(WEBVIEW_RUNTIME_PAGE); };
  tray = start_tray({"ov_tally_connector", std::string(app::APP_NAME), b->state->webui_dir() / "logo.png", tray_menu(actions),
                     in_browser ? IN_BROWSER_NOTICE : ""});
  window->set_close_handler([&quitting, w] {
    if (quitting) return true;
    w->hide();
    return false;
  });
  if (options.on_tray_started) options.on_tray_started(actions);

  window->run();
  end_after_quit(*b);
}

}  // namespace ov::desktop
