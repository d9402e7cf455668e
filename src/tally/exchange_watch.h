#pragma once

#include <optional>

namespace ov::tally {

// How long the exchange with TallyPrime now in flight has gone without an answer, in seconds;
// nothing when none is in flight. TallyPrime showing a message box on its screen answers
// nothing until the user closes it, which the user can only be told from here. Exchanges run
// one at a time (the gateway lock), so one is watched. Any thread.
std::optional<double> unanswered_seconds();

// This long without an answer, TallyPrime is taken to be held up (a message on its screen,
// most likely) and the user is told so.
inline constexpr double STALLED_AFTER_SECONDS = 10.0;

// Whether the exchange in flight has gone STALLED_AFTER_SECONDS without an answer.
bool exchange_stalled();

// Marks one exchange in flight for as long as it lives; made by the client around each
// attempt, holding the gateway lock.
class ExchangeInFlight {
 public:
  ExchangeInFlight();
  ~ExchangeInFlight();
  ExchangeInFlight(const ExchangeInFlight&) = delete;
  ExchangeInFlight& operator=(const ExchangeInFlight&) = delete;
};

}  // namespace ov::tally
