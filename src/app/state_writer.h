#pragma once

#include <array>
#include <optional>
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

// Per member, its text in the state file as last written; none while it is absent. Members kept
// per company (with_companies) hold "" once present: their changes are tracked in them.
using MemberTexts = std::array<std::optional<std::string>, MEMBER_KEYS.size()>;

MemberTexts member_texts(const State& state, std::string_view stored_token);

// The text of a journal entry for what changed in `state` since the last one, "" when nothing
// did: an object of the changed members in their order. A member that is not kept per company
// is written whole, as in the state file, when its text differs from `written` (which is
// updated). A member kept per company holds, for each company whose collection changed, either
// {"replace": the whole collection} or the steps that replay the change in order: "drop" (how
// many of the oldest go), "edit" ([position, record] pairs, positions counted after the drop)
// and "add" (records to append), or for a map "set" (entries to set: known keys keep their
// place, new ones go at the end). One line of printable ASCII. Throws UnwritableValue.
std::string write_changes(const State& state, std::string_view stored_token, MemberTexts& written);

// Counts every change of the collections as written (once it reached the disk).
void take_changes(State& state);

}  // namespace ov::app

