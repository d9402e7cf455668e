#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "books/recon_view.h"
#include "tally/records.h"
#include "util/thread_annotations.h"

namespace ov::tally {
class TallyClient;
}

namespace ov::jobs {

// Life of the cached reconciliation lines, and of the group tree the bank ledgers come from.
inline constexpr double RECON_MAX_AGE = 180.0;
inline constexpr double GROUP_TREE_MAX_AGE = 60.0;

// One register read of a company's bank lines, with the lists the grid shows beside them.
struct ReconSnapshot {
  std::string company;
  std::vector<std::string> banks;  // the bank set the lines were read for
  std::vector<std::string> voucher_types;
  std::vector<std::string> ledgers;
  std::shared_ptr<const books::ReconLines> lines;
  // When TallyPrime did not answer the ledger list or the register read: why. The lines are
  // then unknown (none shown), not "none in the books".
  std::string note;
  std::map<std::string, double> opening_balances;  // bank -> its ledger's, TallyPrime's sign
  double stamp = 0;             // when it was read
  std::uint64_t generation = 0;  // the cache's write generation at the read

  bool lines_known() const { return note.empty(); }

  // The bank ledger's opening balance in TallyPrime's sign (negative: money in the bank).
  double opening_balance(const std::string& bank) const {
    auto it = opening_balances.find(bank);
    return it == opening_balances.end() ? 0.0 : it->second;
  }
};

// Seconds on a monotonic scale, always greater than 0.
using MonotonicNow = std::function<double()>;

// The cache of reconciliation lines (one snapshot, for the company and bank set of the last
// read) and of the company's group tree. Reading the whole register takes TallyPrime 13 to
// 14 s, so the lines are answered from here for RECON_MAX_AGE unless a write to the books
// raised the generation since. Snapshots are immutable and shared: a patch replaces the
// snapshot with a changed copy. Thread-safe; the lock is held only to copy or swap pointers,
// never across a request to TallyPrime.
class ReconCache {
 public:
  explicit ReconCache(MonotonicNow now);
  ReconCache(const ReconCache&) = delete;
  ReconCache& operator=(const ReconCache&) = delete;

  // Something may have changed the books (an import, a change of company or port): the
  // snapshot held, and any read begun before, is no longer fresh.
  void mark_stale() EXCLUDES(mutex_);
  std::uint64_t generation() const EXCLUDES(mutex_);

  // The snapshot of `company` when it is younger than RECON_MAX_AGE and of the current
  // generation; else none. `banks` none accepts any bank set.
  std::shared_ptr<const ReconSnapshot> fresh(const std::string& company,
                                             const std::optional<std::vector<std::string>>& banks = std::nullopt) const
      EXCLUDES(mutex_);
  // Keeps a new snapshot (stamped now) and returns it.
  std::shared_ptr<const ReconSnapshot> keep(ReconSnapshot snapshot) EXCLUDES(mutex_);
  // Changes the lines of the snapshot of `company`, if it is the one held, through a copy.
  void patch(const std::string& company, const std::function<void(books::ReconLines&)>& change) EXCLUDES(mutex_);

  // The group tree: the one held when younger than GROUP_TREE_MAX_AGE, else read through
  // `client`; a failed read keeps the old tree (or none) and is not an error.
  tally::GroupParents group_parents(tally::TallyClient& client) EXCLUDES(mutex_);

 private:
  std::shared_ptr<const ReconSnapshot> held() const EXCLUDES(mutex_);

  const MonotonicNow now_;
  mutable util::Mutex mutex_;
  std::shared_ptr<const ReconSnapshot> snapshot_ GUARDED_BY(mutex_);
  std::uint64_t generation_ GUARDED_BY(mutex_) = 0;  // raised by each mark_stale
  tally::GroupParents group_parents_ GUARDED_BY(mutex_);
  double group_stamp_ GUARDED_BY(mutex_) = 0;  // when group_parents_ was read; 0: never
};

}  // namespace ov::jobs
