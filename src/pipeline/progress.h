#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "util/json.h"

namespace ov::pipeline {

// The stages of an import, in words for the user.
inline constexpr std::string_view STAGE_CHECKING_TALLY = "Checking Tally";
inline constexpr std::string_view STAGE_READING_MASTERS = "Reading ledgers, groups and voucher types";
inline constexpr std::string_view STAGE_CHECKING_DUPLICATES = "Checking for vouchers already in Tally";
inline constexpr std::string_view STAGE_SETTLING = "Checking what an earlier interrupted send put into Tally";
inline constexpr std::string_view STAGE_CREATING_LEDGERS = "Creating ledgers in Tally";
inline constexpr std::string_view STAGE_SENDING = "Sending vouchers to Tally";

// The progress record of the running send.
struct Progress {
  bool active = false;
  std::string stage;
  int done = 0;   // vouchers confirmed so far
  int total = 0;  // vouchers to send
  std::optional<double> at;  // seconds since the Unix epoch of the last update; none before it

  // {"active", "stage", "done", "total"} and "at" once set.
  Json to_json() const;
};

// A copy of the process's one progress record. Never waits for a send: the record is copied
// under a short lock of its own, so a reader never sees a half-written update. Any thread.
Progress progress_snapshot();

// Replaces the whole progress record at once, stamping `at` with the current time. Called by
// the thread that runs the send (one writer at a time).
void set_progress(std::string_view stage, int done = 0, int total = 0, bool active = true);

// The end of a send: inactive with stage "".
void end_progress();

// Back to the initial record (inactive, no stage, no `at`); for tests.
void reset_progress();

}  // namespace ov::pipeline
