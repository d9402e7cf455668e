#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/store.h"
#include "jobs/import.h"
#include "pipeline/dedupe_context.h"
#include "tally/records.h"
#include "tally/tally_client.h"

namespace ov::jobs {

// What the review of a statement reads of TallyPrime. The lists only inform the review grid, so
// nothing here fails: a list TallyPrime did not give (a failed request, a refusal, an
// unreadable reply) is empty, and `notes` says which and why.
struct ReviewLists {
  std::vector<tally::LedgerEntry> ledgers;
  std::vector<tally::VoucherTypeEntry> voucher_types;
  std::vector<std::string> groups;
  tally::GroupParents group_parents;  // places the company's ledgers for the proposals
  pipeline::DedupeCoverage coverage;  // the Day Book's keys and the company's own record
  std::vector<std::string> notes;     // the lists TallyPrime did not answer
};

// The company an import works on, whose local import record and parked vouchers count: the
// selected company, or TallyPrime's current one when none is selected ("" when neither).
std::string import_company(const std::string& selected, const std::optional<std::string>& current);

// Reads the lists for the review of a statement of `period` for `company`: the masters through
// `around`, the groups through `client`, the Day Book for the duplicate check beside
// `company`'s own record. When TallyPrime did not answer (`reachable` false) nothing is asked,
// and the coverage says TallyPrime is not connected. The caller holds the busy lock around it.
ReviewLists read_review_lists(tally::TallyClient& client, ImportSurroundings& around, const app::Store& store,
                              const std::string& company, const std::optional<pipeline::DateRange>& period,
                              bool reachable);

// The ledgers alone, for a quick look at a statement; empty, with a note in `notes`, when
// TallyPrime did not give them.
std::vector<tally::LedgerEntry> ledgers_or_note(tally::TallyClient& client, ImportSurroundings& around,
                                                std::vector<std::string>& notes);

}  // namespace ov::jobs
