#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "util/clock.h"
#include "util/json.h"
#include "util/thread_annotations.h"

namespace ov::pipeline {

// The stages of an import, in words for the user.
inline constexpr std::string_view STAGE_CHECKING_TALLY = "Checking Tally";
inline constexpr std::string_view STAGE_READING_MASTERS = "Reading ledgers, groups and voucher types";
inline constexpr std::string_view STAGE_CHECKING_DUPLICATES = "Checking for vouchers already in Tally";
inline constexpr std::string_view STAGE_SETTLING = "Checking what an earlier interrupted send put into Tally";
inline constexpr std::string_view STAGE_CREATING_LEDGERS = "Creating ledgers in Tally";
inline constexpr std::string_view STAGE_SENDING = "Sending vouchers to Tally";

// How far one job has come.
struct Progress {
  bool active = false;
  std::string stage;
  int done = 0;   // vouchers confirmed so far
  int total = 0;  // vouchers to send
  std::optional<double> at;  // seconds since the Unix epoch of the last update; none before it

  // {"active", "stage", "done", "total"} and "at" once set.
  Json to_json() const;
};

// The progress of one job, which belongs to it: written by the thread that runs the job, read
// by any thread. A reader never waits for the job: the record is copied in and out under a
// short lock of its own, never held across a request to TallyPrime, so a reader never sees
// a half-written update.
class ProgressRecord {
 public:
  // `clock` stamps each update and must outlive the record.
  explicit ProgressRecord(const util::Clock& clock) : clock_(clock) {}
  ProgressRecord(const ProgressRecord&) = delete;
  ProgressRecord& operator=(const ProgressRecord&) = delete;

  Progress snapshot() const;
  // Replaces the whole record at once, stamping `at` with the current time.
  void set(std::string_view stage, int done = 0, int total = 0, bool active = true);
  // The end of the job's work: inactive with stage "".
  void end();

 private:
  const util::Clock& clock_;
  mutable util::Mutex mutex_;
  Progress record_ GUARDED_BY(mutex_);
};

// Tells `progress` the stage reached; nothing when no one follows the job (null).
void report(ProgressRecord* progress, std::string_view stage, int done = 0, int total = 0);

}  // namespace ov::pipeline
