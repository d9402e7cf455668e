#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "app/store.h"
#include "diagnosis/diagnose.h"
#include "pipeline/progress.h"
#include "tally/tally_client.h"
#include "util/clock.h"

namespace ov::jobs {

// What settling a company's parked batches came to.
struct SettleOutcome {
  // TallyPrime could be used; when false, `issues` say why, nothing was asked and nothing
  // parked changed.
  bool reachable = false;
  std::string company;  // the company settled
  size_t parked_before = 0;
  size_t parked_after = 0;  // left parked: TallyPrime could not say which of them landed
  std::vector<diagnosis::Issue> issues;
};

// Settles the vouchers an interrupted send left parked for `selected` (the company in front
// when empty): checks the connection, asks TallyPrime which of them landed, records those and
// clears the parked records, stamped on `clock`. The caller holds the busy lock around it;
// `progress`, when given, follows it and is inactive again when it returns.
SettleOutcome settle(tally::TallyClient& client, app::Store& store, const std::string& selected,
                     const util::Clock& clock, pipeline::ProgressRecord* progress = nullptr);

}  // namespace ov::jobs
