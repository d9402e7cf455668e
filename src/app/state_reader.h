#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/state.h"

namespace ov::app {

struct ReadOutcome {
  std::optional<std::string> stored_token;  // the `token` member as stored; "" when not a text
};

// Lays the members of the state-file text over `state`, file members winning. Text that is
// not an object changes nothing. A file damaged part-way (cut short, say) keeps every member,
// fingerprint and record read whole before the damage. A member of the wrong type reads as
// its empty value and an entry of the wrong type is dropped; a voucher or parked record is
// kept whatever its fields hold. Invalid UTF-8 in texts becomes U+FFFD. Never throws.
ReadOutcome read_state(std::string_view text, State& state);

}  // namespace ov::app
