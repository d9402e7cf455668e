#include "bridge/tally_lists.h"

#include <algorithm>

#include "tally/tally_client.h"

namespace ov::bridge {

TallyLists::TallyLists(std::shared_ptr<const Clock> clock) : clock_(std::move(clock)) {}

template <class Row, class Read>
std::vector<Row> TallyLists::read_through(Cache<Row>& cache, bool force, Read read) {
  if (!force) {
    std::lock_guard<std::mutex> lock(cache.mutex);
    if (!cache.rows.empty() && cache.stamp > 0 && clock_->now() - cache.stamp < LEDGER_MAX_AGE) return cache.rows;
  }
  std::vector<Row> rows = read();
  if (!rows.empty()) {
    std::lock_guard<std::mutex> lock(cache.mutex);
    cache.rows = rows;
    cache.stamp = clock_->now();
  }
  return rows;
}

std::vector<tally::LedgerEntry> TallyLists::ledgers(tally::TallyClient& client, bool force) {
  return read_through(ledgers_, force, [&] { return client.list_ledgers(); });
}

std::vector<tally::VoucherTypeEntry> TallyLists::vtypes(tally::TallyClient& client, bool force) {
  return read_through(vtypes_, force, [&] {
    auto rows = client.list_voucher_types();
    std::erase_if(rows, [](const tally::VoucherTypeEntry& row) { return row.name.empty(); });
    return rows;
  });
}

void TallyLists::invalidate_ledgers() {
  std::lock_guard<std::mutex> lock(ledgers_.mutex);
  ledgers_.stamp = 0;
}

void TallyLists::invalidate_vtypes() {
  std::lock_guard<std::mutex> lock(vtypes_.mutex);
  vtypes_.stamp = 0;
}

}  // namespace ov::bridge
