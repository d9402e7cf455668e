#include "jobs/review.h"

#include "tally/outcome.h"
#include "tally/tally_error.h"

namespace ov::jobs {
namespace {

// A list read only to inform: a gateway failure, a refusal or an unreadable reply gives the
// empty list and adds to `notes` that TallyPrime did not answer.
template <class Read>
auto read_or_empty(Read read, const char* list, std::vector<std::string>& notes) {
  using Answer = std::decay_t<decltype(read().answer())>;
  try {
    auto outcome = read();
    if (!outcome.answered())
      notes.push_back(std::string("TallyPrime did not answer the request for its ") + list + ": " +
                      tally::no_answer_text(outcome));
    return std::move(outcome).answer_or_empty();
  } catch (const tally::TallyError& error) {
    notes.push_back(std::string("TallyPrime did not answer the request for its ") + list + ": " + error.what());
    return Answer{};
  }
}

}  // namespace

std::string import_company(const std::string& selected, const std::optional<std::string>& current) {
  return !selected.empty() ? selected : current.value_or("");
}

ReviewLists read_review_lists(tally::TallyClient& client, ImportSurroundings& around, const app::Store& store,
                              const std::string& company, const std::optional<pipeline::DateRange>& period,
                              bool reachable) {
  ReviewLists lists;
  if (!reachable) {
    lists.coverage.covered = false;
    lists.coverage.note = pipeline::NOTE_TALLY_NOT_CONNECTED;
    return lists;
  }
  lists.ledgers = ledgers_or_note(client, around, lists.notes);
  lists.voucher_types = read_or_empty([&] { return around.voucher_types(client); }, "voucher types", lists.notes);
  lists.groups = read_or_empty([&] { return client.ledger_groups(); }, "groups", lists.notes);
  lists.group_parents = read_or_empty([&] { return client.group_parents(); }, "groups", lists.notes);
  lists.coverage = pipeline::dedupe_context(client, period, pipeline::own_record_covers(store, company, period));
  return lists;
}

std::vector<tally::LedgerEntry> ledgers_or_note(tally::TallyClient& client, ImportSurroundings& around,
                                                std::vector<std::string>& notes) {
  return read_or_empty([&] { return around.ledgers(client); }, "ledgers", notes);
}

}  // namespace ov::jobs
