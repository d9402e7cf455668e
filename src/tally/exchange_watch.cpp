#include "tally/exchange_watch.h"

#include <atomic>
#include <chrono>
#include <cstdint>

namespace ov::tally {
namespace {

using Steady = std::chrono::steady_clock;

// Steady-clock nanoseconds at which the exchange in flight began; 0 when none is.
std::atomic<std::int64_t>& started_at() {
  static std::atomic<std::int64_t> at{0};
  return at;
}

std::int64_t now_ns() {
  const std::int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(Steady::now().time_since_epoch()).count();
  return ns == 0 ? 1 : ns;
}

}  // namespace

std::optional<double> unanswered_seconds() {
  const std::int64_t at = started_at().load();
  if (at == 0) return std::nullopt;
  return static_cast<double>(now_ns() - at) / 1e9;
}

bool exchange_stalled() {
  const std::optional<double> waiting = unanswered_seconds();
  return waiting && *waiting >= STALLED_AFTER_SECONDS;
}

ExchangeInFlight::ExchangeInFlight() { started_at().store(now_ns()); }

ExchangeInFlight::~ExchangeInFlight() { started_at().store(0); }

}  // namespace ov::tally
