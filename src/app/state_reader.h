#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/state.h"

namespace ov::app {

struct ReadOutcome {
  std::optional<std::string> stored_token;  // the `token` member as stored; "" when not a text
  // False when the text is not one JSON object and nothing else: cut short, broken or with
  // bytes after it, so that what was not read would be lost by writing over it. An empty or
  // blank text holds nothing and counts as whole.
  bool whole = true;
};

// Lays the members of the state-file text over `state`, file members winning. Text that is
// not an object changes nothing. A file damaged part-way (cut short, say) keeps every member,
// fingerprint and record read whole before the damage. A member of the wrong type reads as
// its empty value and an entry of the wrong type is dropped; a voucher or parked record is
// kept whatever its fields hold. Invalid UTF-8 in texts becomes U+FFFD. Never throws.
ReadOutcome read_state(std::string_view text, State& state);

// Applies a journal entry's text (see write_changes) to `state`. `whole` is false when the text
// is not one readable object: the steps before the damage are applied. Never throws.
ReadOutcome read_changes(std::string_view text, State& state);

}  // namespace ov::app

