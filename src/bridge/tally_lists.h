#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "util/clock.h"
#include "tally/outcome.h"
#include "tally/records.h"
#include "util/thread_annotations.h"

namespace ov::tally {
class TallyClient;
}

namespace ov::bridge {

// Life of the cached ledger and voucher-type lists, in seconds.
inline constexpr double LEDGER_MAX_AGE = 60.0;

// The bridge's one cached copy of TallyPrime's ledger list and voucher-type list, for the
// gateway port and company of the client that read it. Reading either takes seconds in
// TallyPrime, and the review grid, the import after it, the master endpoints and the bulk edit
// need them moments apart. Thread-safe: each list is copied or swapped under a short lock,
// never held while TallyPrime is asked; two threads that find a list stale together may both
// read it, the later wins. A read that an invalidation overtook returns its rows but does not
// keep them, so a company change during a slow read never leaves the old company's list.
class TallyLists {
 public:
  explicit TallyLists(std::shared_ptr<const util::Clock> clock);
  TallyLists(const TallyLists&) = delete;
  TallyLists& operator=(const TallyLists&) = delete;

  // The ledger list: the cached one when it has rows, is younger than LEDGER_MAX_AGE, was read
  // for the client's port and company, and `force` is false; else read through `client`. A
  // non-empty answer becomes the cache; an empty one, a refusal or an unreadable reply is
  // returned but not kept. Throws the client's TallyError, leaving the cache as it was.
  tally::Outcome<std::vector<tally::LedgerEntry>> ledgers(tally::TallyClient& client, bool force = false);
  // The voucher-type list by the same rules, keeping only the types that have a name.
  tally::Outcome<std::vector<tally::VoucherTypeEntry>> vtypes(tally::TallyClient& client, bool force = false);

  // Make a list stale: its rows stay but no unforced read returns them again.
  void invalidate_ledgers();
  void invalidate_vtypes();

 private:
  // Where a list was read from: the gateway port and the company the client targets.
  struct Source {
    int port = 0;
    std::string company;
    bool operator==(const Source&) const = default;
  };
  template <class Row>
  struct Cache {
    util::Mutex mutex;  // held only to copy or swap
    std::vector<Row> rows GUARDED_BY(mutex);
    Source source GUARDED_BY(mutex);
    double stamp GUARDED_BY(mutex) = 0;           // when `rows` was read; 0 marks stale
    std::uint64_t generation GUARDED_BY(mutex) = 0;  // raised by each invalidation
  };
  template <class Row, class Read>
  tally::Outcome<std::vector<Row>> read_through(Cache<Row>& cache, const Source& source, bool force, Read read);
  template <class Row>
  static void invalidate(Cache<Row>& cache);

  std::shared_ptr<const util::Clock> clock_;
  Cache<tally::LedgerEntry> ledgers_;
  Cache<tally::VoucherTypeEntry> vtypes_;
};

}  // namespace ov::bridge
