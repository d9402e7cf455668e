// A test-only build of the connector's bridge for the crash-safety test: it serves the bridge
// like --serve against the given peers and, when OV_CRASH_AT names a point of a send
// ("after_post:2"), announces that point on standard output and waits there to be killed.
// Only this program reads OV_CRASH_AT; the shipped connector has no such hook.
//
//   crash_connector --tally-port N --service URL
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

#include "app/config.h"
#include "app/store.h"
#include "bridge/bridge_state.h"
#include "bridge/routes/import_job.h"
#include "bridge/frame/server.h"

namespace {

using ov::pipeline::SendHooks;

// The hook member for a point's name, or null.
std::function<void(int)> SendHooks::*point_named(const std::string& name) {
  if (name == "after_park") return &SendHooks::after_park;
  if (name == "after_post") return &SendHooks::after_post;
  if (name == "after_record") return &SendHooks::after_record;
  return nullptr;
}

void arm_crash_point() {
  const char* at = std::getenv("OV_CRASH_AT");
  if (!at) return;
  const std::string text(at);
  const size_t colon = text.find(':');
  auto point = point_named(text.substr(0, colon));
  if (!point || colon == std::string::npos) {
    std::cerr << "crash_connector: unknown crash point " << text << "\n";
    std::exit(2);
  }
  const int batch = std::stoi(text.substr(colon + 1));
  auto hooks = std::make_shared<SendHooks>();
  (*hooks).*point = [text, batch](int current) {
    if (current != batch) return;
    std::cout << "CRASH-POINT " << text << std::endl;
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
  };
  ov::bridge::set_send_hooks(hooks);
}

}  // namespace

int main(int argc, char** argv) {
  int tally_port = 0;
  std::string service;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--tally-port") tally_port = std::atoi(argv[i + 1]);
    if (flag == "--service") service = argv[i + 1];
  }
  if (tally_port <= 0 || service.empty()) {
    std::cerr << "usage: crash_connector --tally-port N --service URL\n";
    return 2;
  }
  arm_crash_point();

  ov::app::Store store;
  if (!store.set_tally_port(tally_port)) {
    std::cerr << "crash_connector: " << store.save_error() << "\n";
    return 2;
  }
  ov::bridge::BridgeOptions options;
  options.api_base = service;
  ov::bridge::BridgeState state(store, options);
  ov::bridge::BridgeServer server(state);
  const int port = server.bind("127.0.0.1", 0);
  std::cout << "http://127.0.0.1:" << port << "/?k=" << ov::app::LOCAL_KEY() << std::endl;
  server.run();
  return 0;
}
