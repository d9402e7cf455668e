#include "jobs/recon_cache.h"

#include "tally/tally_client.h"

namespace ov::jobs {

ReconCache::ReconCache(MonotonicNow now) : now_(std::move(now)) {}

void ReconCache::mark_stale() {
  util::MutexLock lock(mutex_);
  ++generation_;
}

std::uint64_t ReconCache::generation() const {
  util::MutexLock lock(mutex_);
  return generation_;
}

std::shared_ptr<const ReconSnapshot> ReconCache::held() const {
  util::MutexLock lock(mutex_);
  return snapshot_;
}

std::shared_ptr<const ReconSnapshot> ReconCache::fresh(const std::string& company,
                                                       const std::optional<std::vector<std::string>>& banks) const {
  std::shared_ptr<const ReconSnapshot> snapshot = held();
  if (!snapshot || snapshot->company != company || snapshot->generation != generation()) return nullptr;
  if (banks && snapshot->banks != *banks) return nullptr;
  if (now_() - snapshot->stamp >= RECON_MAX_AGE) return nullptr;
  return snapshot;
}

std::shared_ptr<const ReconSnapshot> ReconCache::keep(ReconSnapshot snapshot) {
  snapshot.stamp = now_();
  auto kept = std::make_shared<const ReconSnapshot>(std::move(snapshot));
  util::MutexLock lock(mutex_);
  snapshot_ = kept;
  return kept;
}

void ReconCache::patch(const std::string& company, const std::function<void(books::ReconLines&)>& change) {
  const std::shared_ptr<const ReconSnapshot> base = held();
  if (!base || base->company != company) return;
  auto copy = std::make_shared<ReconSnapshot>(*base);
  auto lines = std::make_shared<books::ReconLines>(*base->lines);
  change(*lines);
  copy->lines = std::move(lines);
  util::MutexLock lock(mutex_);
  // A read that landed meanwhile is newer than this patch's base.
  if (snapshot_ == base) snapshot_ = std::move(copy);
}

tally::GroupParents ReconCache::group_parents(tally::TallyClient& client) {
  {
    util::MutexLock lock(mutex_);
    if (!group_parents_.empty() && now_() - group_stamp_ < GROUP_TREE_MAX_AGE) return group_parents_;
  }
  std::optional<tally::GroupParents> tree;
  try {
    tally::Outcome<tally::GroupParents> read = client.group_parents();
    if (read.answered()) tree = std::move(read).answer();
  } catch (const tally::TallyError&) {
  }
  util::MutexLock lock(mutex_);
  if (!tree) return group_parents_;
  group_parents_ = *tree;
  group_stamp_ = now_();
  return std::move(*tree);
}

}  // namespace ov::jobs
