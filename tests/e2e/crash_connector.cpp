// A test-only build of the connector's bridge for the crash-safety test: it serves the bridge
// like --serve against the given peers and, when OV_CRASH_AT names a point of a send
// ("after_post:2"), announces that point on standard output and waits there to be killed.
// Besides the send's own points it stops inside the store's writes of batch N's park or
// record: half of the journal entry written ("mid_append_park:N", "mid_append_record:N"), or
// all of it written but not flushed ("before_flush_park:N", "before_flush_record:N"); and in a
// compaction run after batch N is recorded, with state.json replaced and the journal not yet
// restarted ("mid_compaction:N"). Only this program reads OV_CRASH_AT; the shipped connector
// has no such hook.
//
//   crash_connector --tally-port N --service URL
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "app/config.h"
#include "app/store.h"
#include "bridge/bridge_state.h"
#include "bridge/frame/server.h"
#include "bridge/routes/route_table.h"

namespace {

using ov::pipeline::SendHooks;

[[noreturn]] void announce_and_wait(const std::string& point) {
  std::cout << "CRASH-POINT " << point << std::endl;
  for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

// The hook member for a point's name, or null.
std::function<void(int)> SendHooks::*point_named(const std::string& name) {
  if (name == "after_park") return &SendHooks::after_park;
  if (name == "after_post") return &SendHooks::after_post;
  if (name == "after_record") return &SendHooks::after_record;
  return nullptr;
}

// A point inside the store's writes: which hook, and after which point of the send it is armed
// (a batch's park is the next entry after the batch before it is recorded, its record the next
// after its post). Only entries that touch the parked records count, so that a setting saved
// meanwhile by the bridge cannot take the crash.
struct StorePoint {
  std::function<void(std::string_view)> ov::app::StoreHooks::*hook;
  std::function<void(int)> SendHooks::*armed_at;
  int batch_offset;  // the batch whose send point arms it, relative to the batch named
};

std::optional<StorePoint> store_point_named(const std::string& name) {
  using H = ov::app::StoreHooks;
  if (name == "mid_append_park") return StorePoint{&H::mid_append, &SendHooks::after_record, -1};
  if (name == "before_flush_park") return StorePoint{&H::before_flush, &SendHooks::after_record, -1};
  if (name == "mid_append_record") return StorePoint{&H::mid_append, &SendHooks::after_post, 0};
  if (name == "before_flush_record") return StorePoint{&H::before_flush, &SendHooks::after_post, 0};
  return std::nullopt;
}

// The hooks of the crash point OV_CRASH_AT names; none when it names none.
std::shared_ptr<const SendHooks> arm_crash_point(ov::app::Store& store) {
  const char* at = std::getenv("OV_CRASH_AT");
  if (!at) return nullptr;
  const std::string text(at);
  const size_t colon = text.find(':');
  const std::string name = text.substr(0, colon);
  auto point = point_named(name);
  auto store_point = store_point_named(name);
  if ((!point && !store_point && name != "mid_compaction") || colon == std::string::npos) {
    std::cerr << "crash_connector: unknown crash point " << text << "\n";
    std::exit(2);
  }
  const int batch = std::stoi(text.substr(colon + 1));
  auto hooks = std::make_shared<SendHooks>();
  if (point) {
    (*hooks).*point = [text, batch](int current) {
      if (current == batch) announce_and_wait(text);
    };
  } else if (store_point) {
    auto armed = std::make_shared<std::atomic<bool>>(false);
    auto store_hooks = std::make_shared<ov::app::StoreHooks>();
    (*store_hooks).*(store_point->hook) = [text, armed](std::string_view change) {
      if (*armed && change.find("\"pending\"") != std::string_view::npos) announce_and_wait(text);
    };
    store.set_hooks(store_hooks);
    (*hooks).*(store_point->armed_at) = [armed, batch, offset = store_point->batch_offset](int current) {
      if (current == batch + offset) *armed = true;
    };
  } else {
    auto store_hooks = std::make_shared<ov::app::StoreHooks>();
    store_hooks->mid_compaction = [text] { announce_and_wait(text); };
    hooks->after_record = [&store, store_hooks, batch](int current) {
      if (current != batch) return;
      store.set_hooks(store_hooks);
      (void)store.compact();
    };
  }
  return hooks;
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
  const ov::app::Environment environment = ov::app::read_environment();
  ov::app::Store store(environment.state_file());
  const std::shared_ptr<const SendHooks> hooks = arm_crash_point(store);
  if (!store.set_tally_port(tally_port)) {
    std::cerr << "crash_connector: " << store.save_error() << "\n";
    return 2;
  }
  ov::bridge::BridgeOptions options;
  options.environment = environment;
  options.api_base = service;
  ov::bridge::BridgeState state(store, options);
  state.set_send_hooks(hooks);
  ov::bridge::BridgeServer server(state);
  ov::bridge::install_routes(server);
  const int port = server.bind("127.0.0.1", 0);
  std::cout << "http://127.0.0.1:" << port << "/?k=" << environment.local_key << std::endl;
  server.run();
  return 0;
}
