#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "diagnosis/diagnose.h"
#include "repair/context.h"
#include "repair/system.h"
#include "util/json.h"

namespace ov::repair {

// The fixes the troubleshooting checks offer, carried out over System (this computer) and
// Context (the connector). Fixes that only change the connector take effect at once; fixes
// that touch tally.ini close TallyPrime first, write through System (which backs the file up)
// and open TallyPrime again. The window has shown the fix's confirmation before calling it.
// Runs under the bridge's busy lock, on the calling thread; a fix can take minutes.

// What a fix did, as the window reads it.
struct FixResult {
  bool ok = false;
  std::string message;
  std::optional<std::vector<std::string>> changed;  // the notes of a tally.ini edit
  std::optional<std::string> backup;                // the backup taken before the edit
  bool needs_user = false;  // TallyPrime would not close (or opened again): the user must close it
  std::optional<std::vector<diagnosis::Issue>> issues;  // from settling an interrupted send

  // ok, message, then changed, backup, needsUser and issues where present, in that order.
  Json to_json() const;
};

// The fix ids, in table order.
std::vector<std::string> fix_ids();

// Carries out fix `fix_id` with `params` (a JSON object; anything else counts as empty).
// Never throws: an unknown id, a refusal of Windows or TallyPrime, or any failure inside the
// fix is a result with `ok` false and a message for the user.
FixResult apply_fix(System& system, Context& ctx, std::string_view fix_id, const Json& params = Json::object());

// Seconds the fixes wait: for TallyPrime to close when asked, to go when ended, and to listen
// after starting, after reopening, and at most for wait_ready.
inline constexpr double CLOSE_WAIT_SECONDS = 30;
inline constexpr double END_WAIT_SECONDS = 15;
inline constexpr double START_WAIT_SECONDS = 45;
inline constexpr double REOPEN_WAIT_SECONDS = 60;
inline constexpr double READY_WAIT_DEFAULT_SECONDS = 60;
inline constexpr double READY_WAIT_MAX_SECONDS = 120;
inline constexpr double LISTEN_POLL_SECONDS = 1.5;

}  // namespace ov::repair
