#include "bridge/frame/header_watch.h"

#include "platform/listen_socket.h"

namespace ov::bridge {
namespace {

// How often waits are checked: a connection lives at most this much past its limit.
constexpr std::chrono::milliseconds CHECK_EVERY{100};

}  // namespace

void HeaderWatch::start() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (thread_.joinable()) return;
  stopping_ = false;
  thread_ = std::thread([this] { loop(); });
}

void HeaderWatch::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void HeaderWatch::opened(const void* connection, std::intptr_t socket) {
  std::lock_guard<std::mutex> lock(mutex_);
  watched_[connection] = {socket, Clock::now() + limit_};
}

void HeaderWatch::wait_for(const void* connection, Clock::time_point deadline) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = watched_.find(connection);
  if (it != watched_.end()) it->second.deadline = deadline;
}

void HeaderWatch::headers_arrived(const void* connection) { wait_for(connection, Clock::time_point::max()); }

void HeaderWatch::answered(const void* connection) { wait_for(connection, Clock::now() + limit_); }

void HeaderWatch::closed(const void* connection) {
  std::lock_guard<std::mutex> lock(mutex_);
  watched_.erase(connection);
}

void HeaderWatch::loop() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!wake_.wait_for(lock, CHECK_EVERY, [this] { return stopping_; })) {
    const Clock::time_point now = Clock::now();
    for (auto& [connection, watched] : watched_) {
      if (watched.deadline > now) continue;
      platform::shutdown_socket(watched.socket);
      watched.deadline = Clock::time_point::max();
    }
  }
}

}  // namespace ov::bridge
