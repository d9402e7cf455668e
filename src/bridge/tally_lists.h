#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "bridge/clock.h"
#include "tally/records.h"

namespace ov::tally {
class TallyClient;
}

namespace ov::bridge {

// Life of the cached ledger and voucher-type lists, in seconds.
inline constexpr double LEDGER_MAX_AGE = 60.0;

// The bridge's one cached copy of TallyPrime's ledger list and voucher-type list, whatever
// company they were read from. Reading either takes seconds in TallyPrime, and the review
// grid, the import after it, the master endpoints and the bulk edit need them moments apart.
// Thread-safe: each list is copied or swapped under a short lock, never held while TallyPrime
// is asked; two threads that find a list stale together may both read it, the later wins.
class TallyLists {
 public:
  explicit TallyLists(std::shared_ptr<const Clock> clock);
  TallyLists(const TallyLists&) = delete;
  TallyLists& operator=(const TallyLists&) = delete;

  // The ledger list: the cached one when it has rows and is younger than LEDGER_MAX_AGE and
  // `force` is false; else read through `client`. A non-empty read becomes the cache; an empty
  // one is returned but not kept. Throws the client's TallyError, leaving the cache as it was.
  std::vector<tally::LedgerEntry> ledgers(tally::TallyClient& client, bool force = false);
  // The voucher-type list by the same rules, keeping only the types that have a name.
  std::vector<tally::VoucherTypeEntry> vtypes(tally::TallyClient& client, bool force = false);

  // Make a list stale: its rows stay but no unforced read returns them again.
  void invalidate_ledgers();
  void invalidate_vtypes();

 private:
  template <class Row>
  struct Cache {
    std::mutex mutex;  // held only to copy or swap
    std::vector<Row> rows;
    double stamp = 0;  // when `rows` was read; 0 marks stale
  };
  template <class Row, class Read>
  std::vector<Row> read_through(Cache<Row>& cache, bool force, Read read);

  std::shared_ptr<const Clock> clock_;
  Cache<tally::LedgerEntry> ledgers_;
  Cache<tally::VoucherTypeEntry> vtypes_;
};

}  // namespace ov::bridge
