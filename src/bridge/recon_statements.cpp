#include "bridge/recon_statements.h"

#include <algorithm>

namespace ov::bridge {

void ReconStatements::keep_statement(const std::string& company, const std::string& bank,
                                     std::shared_ptr<const books::Statement> statement) {
  util::MutexLock lock(mutex_);
  statements_[{company, bank}] = std::move(statement);
}

std::shared_ptr<const books::Statement> ReconStatements::statement(const std::string& company,
                                                                   const std::string& bank) const {
  util::MutexLock lock(mutex_);
  auto it = statements_.find({company, bank});
  return it == statements_.end() ? nullptr : it->second;
}

void ReconStatements::reject(const std::string& company, const std::string& row_key, const std::string& line_key) {
  util::MutexLock lock(mutex_);
  rejected_[company].insert({row_key, line_key});
}

books::RejectedPairs ReconStatements::rejected(const std::string& company) const {
  util::MutexLock lock(mutex_);
  auto it = rejected_.find(company);
  return it == rejected_.end() ? books::RejectedPairs{} : it->second;
}

int ReconStatements::record_run(const std::string& company, std::vector<RunLine> lines) {
  if (lines.empty()) return 0;
  util::MutexLock lock(mutex_);
  runs_.push_back({next_run_, company, std::move(lines), false});
  if (runs_.size() > MAX_RUNS) runs_.erase(runs_.begin());
  return next_run_++;
}

std::optional<ReconRunRecord> ReconStatements::run(const std::string& company, int id) const {
  util::MutexLock lock(mutex_);
  for (const ReconRunRecord& r : runs_)
    if (r.id == id && r.company == company) return r;
  return std::nullopt;
}

void ReconStatements::mark_undone(int id) {
  util::MutexLock lock(mutex_);
  for (ReconRunRecord& r : runs_)
    if (r.id == id) r.undone = true;
}

}  // namespace ov::bridge
