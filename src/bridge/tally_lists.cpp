#include "bridge/tally_lists.h"

#include <algorithm>

#include "tally/tally_client.h"

namespace ov::bridge {

TallyLists::TallyLists(std::shared_ptr<const util::Clock> clock) : clock_(std::move(clock)) {}

template <class Row, class Read>
tally::Outcome<std::vector<Row>> TallyLists::read_through(Cache<Row>& cache, const Source& source, bool force, Read read) {
  std::uint64_t generation = 0;
  {
    util::MutexLock lock(cache.mutex);
    if (!force && !cache.rows.empty() && cache.stamp > 0 && cache.source == source &&
        clock_->now() - cache.stamp < LEDGER_MAX_AGE)
      return cache.rows;
    generation = cache.generation;
  }
  tally::Outcome<std::vector<Row>> rows = read();
  if (rows.answered() && !rows.answer().empty()) {
    util::MutexLock lock(cache.mutex);
    if (cache.generation == generation) {
      cache.rows = rows.answer();
      cache.source = source;
      cache.stamp = clock_->now();
    }
  }
  return rows;
}

template <class Row>
void TallyLists::invalidate(Cache<Row>& cache) {
  util::MutexLock lock(cache.mutex);
  cache.stamp = 0;
  ++cache.generation;
}

tally::Outcome<std::vector<tally::LedgerEntry>> TallyLists::ledgers(tally::TallyClient& client, bool force) {
  return read_through(ledgers_, Source{client.port(), client.company()}, force, [&] { return client.list_ledgers(); });
}

tally::Outcome<std::vector<tally::VoucherTypeEntry>> TallyLists::vtypes(tally::TallyClient& client, bool force) {
  return read_through(vtypes_, Source{client.port(), client.company()}, force, [&] { return client.list_voucher_types(); });
}

void TallyLists::invalidate_ledgers() { invalidate(ledgers_); }

void TallyLists::invalidate_vtypes() { invalidate(vtypes_); }

}  // namespace ov::bridge
