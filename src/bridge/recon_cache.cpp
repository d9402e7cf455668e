#include "bridge/recon_cache.h"

#include "tally/tally_client.h"

namespace ov::bridge {

ReconCache::ReconCache(std::shared_ptr<const Clock> clock) : clock_(std::move(clock)) {}

std::shared_ptr<const ReconSnapshot> ReconCache::fresh(const std::string& company, std::uint64_t generation,
                                                       const std::optional<std::vector<std::string>>& banks) const {
  std::shared_ptr<const ReconSnapshot> held;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    held = snapshot_;
  }
  if (!held || held->company != company || held->generation != generation) return nullptr;
  if (banks && held->banks != *banks) return nullptr;
  if (clock_->now() - held->stamp >= RECON_MAX_AGE) return nullptr;
  return held;
}

std::shared_ptr<const ReconSnapshot> ReconCache::keep(ReconSnapshot snapshot) {
  snapshot.stamp = clock_->now();
  auto held = std::make_shared<const ReconSnapshot>(std::move(snapshot));
  std::lock_guard<std::mutex> lock(mutex_);
  snapshot_ = held;
  return held;
}

void ReconCache::patch(const std::string& company, const std::function<void(books::ReconLines&)>& change) {
  std::shared_ptr<const ReconSnapshot> held;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    held = snapshot_;
  }
  if (!held || held->company != company) return;
  auto copy = std::make_shared<ReconSnapshot>(*held);
  auto lines = std::make_shared<books::ReconLines>(*held->lines);
  change(*lines);
  copy->lines = std::move(lines);
  std::lock_guard<std::mutex> lock(mutex_);
  // A read that landed meanwhile is newer than this patch's base.
  if (snapshot_ == held) snapshot_ = std::move(copy);
}

tally::GroupParents ReconCache::group_parents(tally::TallyClient& client) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!group_parents_.empty() && clock_->now() - group_stamp_ < GROUP_TREE_MAX_AGE) return group_parents_;
  }
  try {
    tally::Outcome<tally::GroupParents> read = client.group_parents();
    if (!read.answered()) {
      std::lock_guard<std::mutex> lock(mutex_);
      return group_parents_;
    }
    tally::GroupParents tree = std::move(read).answer();
    std::lock_guard<std::mutex> lock(mutex_);
    group_parents_ = tree;
    group_stamp_ = clock_->now();
    return tree;
  } catch (const tally::TallyError&) {
    std::lock_guard<std::mutex> lock(mutex_);
    return group_parents_;
  }
}

}  // namespace ov::bridge
