#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "diagnosis/diagnose.h"
#include "diagnosis/tally_health.h"
#include "util/json.h"

namespace ov::diagnosis {

// Why a send to TallyPrime went wrong, as catalogue issues. Both functions are pure and may
// run on any thread.

// The detail of the issue given when the process cannot be read on this system.
inline constexpr std::string_view STATE_UNREADABLE = "Tally did not answer, and its state can't be read on this system.";

// Names the one reason the gateway did not answer, from a probe snapshot in its JSON form.
// Every key may be missing or wrongly typed (it then counts as its empty value). With
// `during_import`, a TallyPrime gone since `pids_before` were taken counts as crashed.
Issue classify_unreachable(const Json& snapshot, bool during_import = false,
                           const std::vector<std::uint32_t>& pids_before = {});
Issue classify_unreachable(const ProbeSnapshot& snapshot, bool during_import = false,
                           const std::vector<std::uint32_t>& pids_before = {});

// Turns TallyPrime's LINEERROR messages into issues, one per distinct problem, in order of
// first appearance, each with the count of its messages. Blank messages are skipped; any
// text, including invalid UTF-8, is accepted.
std::vector<Issue> classify_line_errors(const std::vector<std::string>& line_errors);

}  // namespace ov::diagnosis
