#include "bridge/frame/connection_watch.h"

#include <mutex>

#include "platform/listen_socket.h"

namespace ov::bridge {
namespace {

// How often deadlines are checked: a connection lives at most this much past its time.
constexpr std::chrono::milliseconds CHECK_EVERY{100};

}  // namespace

void ConnectionWatch::start() {
  util::MutexLock lock(mutex_);
  if (thread_.joinable()) return;
  stopping_ = false;
  thread_ = std::thread([this] { loop(); });
}

void ConnectionWatch::stop() {
  {
    util::MutexLock lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void ConnectionWatch::opened(const void* connection, std::intptr_t socket, std::string address) {
  util::MutexLock lock(mutex_);
  const double now = clock_.now();
  Watched& watched = watched_[connection] = {socket, std::move(address), now, ++turns_,
                                                  now + seconds(limits_.header_timeout)};
  count(watched, +1);
  if (open_by_address_[watched.address] > limits_.per_address) make_room(watched.address);
  if (open_ > limits_.max_connections) make_room("");
}

void ConnectionWatch::headers_arrived(const void* connection, bool window) {
  util::MutexLock lock(mutex_);
  auto it = watched_.find(connection);
  if (it == watched_.end()) return;
  it->second.deadline = it->second.waiting_since + seconds(limits_.request_timeout);
  if (window && !it->second.window) {
    count(it->second, -1);
    it->second.window = true;
  }
}

void ConnectionWatch::body_complete(const void* connection) {
  util::MutexLock lock(mutex_);
  auto it = watched_.find(connection);
  if (it != watched_.end()) it->second.deadline = NEVER;
}

void ConnectionWatch::answered(const void* connection) {
  util::MutexLock lock(mutex_);
  auto it = watched_.find(connection);
  if (it == watched_.end()) return;
  it->second.waiting_since = clock_.now();
  it->second.turn = ++turns_;
  it->second.deadline = it->second.waiting_since + seconds(limits_.header_timeout);
}

void ConnectionWatch::closed(const void* connection) {
  util::MutexLock lock(mutex_);
  auto it = watched_.find(connection);
  if (it == watched_.end()) return;
  count(it->second, -1);
  watched_.erase(it);
}

void ConnectionWatch::end(Watched& watched) {
  if (watched.ended) return;
  platform::shutdown_socket(watched.socket);
  count(watched, -1);
  watched.ended = true;
  watched.deadline = NEVER;
}

void ConnectionWatch::count(const Watched& watched, int change) {
  if (watched.ended || watched.window) return;
  size_t& from_address = open_by_address_[watched.address];
  from_address += static_cast<size_t>(change);
  open_ += static_cast<size_t>(change);
  if (from_address == 0) open_by_address_.erase(watched.address);
}

void ConnectionWatch::make_room(const std::string& address) {
  Watched* oldest = nullptr;
  for (auto& [connection, watched] : watched_) {
    if (watched.ended || watched.window || watched.deadline == NEVER) continue;
    if (!address.empty() && watched.address != address) continue;
    if (!oldest || watched.turn < oldest->turn) oldest = &watched;
  }
  if (oldest) end(*oldest);
}

// The analysis cannot follow the std::unique_lock that the condition variable needs; the body
// runs with mutex_ held.
void ConnectionWatch::loop() NO_THREAD_SAFETY_ANALYSIS {
  std::unique_lock<util::Mutex> lock(mutex_);
  while (!stopping_) {
    const double now = clock_.now();
    for (auto& [connection, watched] : watched_)
      if (watched.deadline <= now) end(watched);
    if (on_check_) {
      lock.unlock();
      on_check_();
      lock.lock();
    }
    wake_.wait_for(lock, CHECK_EVERY);
  }
}

}  // namespace ov::bridge
