#include "util/clock.h"

#include <thread>

namespace ov::util {
namespace {

using std::chrono::duration;
using std::chrono::microseconds;
using std::chrono::system_clock;

std::int64_t micros_of(double seconds) { return static_cast<std::int64_t>(seconds * 1e6); }

}  // namespace

std::int64_t Clock::unix_seconds() const {
  return std::chrono::floor<std::chrono::seconds>(wall_time()).time_since_epoch().count();
}

double Clock::unix_time() const { return duration<double>(wall_time().time_since_epoch()).count(); }

double SystemClock::now() const {
  // Offset by one second so that even a clock read just after boot is never 0.
  return 1.0 + duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

system_clock::time_point SystemClock::wall_time() const { return system_clock::now(); }

void SystemClock::sleep(double seconds) const {
  if (seconds > 0) std::this_thread::sleep_for(duration<double>(seconds));
}

ManualClock::ManualClock(double start, std::int64_t unix_start) : now_(start), wall_us_(unix_start * 1'000'000) {}

system_clock::time_point ManualClock::wall_time() const {
  return system_clock::time_point(std::chrono::duration_cast<system_clock::duration>(microseconds(wall_us_.load())));
}

void ManualClock::sleep(double seconds) const {
  if (seconds > 0) advance(seconds);
}

void ManualClock::advance(double seconds) const {
  now_.fetch_add(seconds);
  wall_us_.fetch_add(micros_of(seconds));
}

void ManualClock::set_wall_time(system_clock::time_point when) const {
  wall_us_.store(std::chrono::duration_cast<microseconds>(when.time_since_epoch()).count());
}

void ManualClock::set_unix_seconds(std::int64_t value) const { wall_us_.store(value * 1'000'000); }

}  // namespace ov::util
