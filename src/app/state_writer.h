#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "app/state.h"
#include "util/json.h"

namespace ov::app {

// A value that JSON cannot carry: text that is not UTF-8, a NaN or an infinity.
class UnwritableValue : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The text of state.json for `state`, with `stored_token` as its `token`: one line, ", "
// between members and ": " after keys, members in their order, every character outside
// printable ASCII as a \u escape. Throws UnwritableValue.
// `size_hint` (the length of the last text written) lets the buffer be sized once.
std::string write_state(const State& state, std::string_view stored_token, size_t size_hint = 0);

}  // namespace ov::app
