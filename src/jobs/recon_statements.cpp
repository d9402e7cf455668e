#include "jobs/recon_statements.h"

#include <algorithm>

#include "platform/durable_file.h"
#include "util/file.h"
#include "util/json.h"

namespace ov::jobs {
namespace {

Json run_json(const ReconRunRecord& run) {
  Json lines = Json::array();
  for (const RunLine& l : run.lines)
    lines.push_back({{"remoteId", l.remote_id}, {"bank", l.bank}, {"date", l.date}, {"before", l.before}, {"after", l.after}});
  return {{"id", run.id}, {"company", run.company}, {"undone", run.undone}, {"lines", lines}};
}

ReconRunRecord run_from(const Json& j) {
  ReconRunRecord run;
  run.id = j.value("id", 0);
  run.company = j.value("company", "");
  run.undone = j.value("undone", false);
  for (const Json& l : j.value("lines", Json::array()))
    run.lines.push_back({l.value("remoteId", ""), l.value("bank", ""), l.value("date", ""), l.value("before", ""),
                         l.value("after", "")});
  return run;
}

}  // namespace

ReconStatements::ReconStatements(std::filesystem::path file) : file_(std::move(file)) {
  if (file_.empty()) return;
  const std::optional<std::string> text = util::read_file(file_);
  if (!text) return;
  const Json kept = Json::parse(*text, nullptr, false);
  if (!kept.is_object()) return;
  util::MutexLock lock(mutex_);
  try {
    const Json rejected = kept.value("rejected", Json::object());
    for (const auto& [company, pairs] : rejected.items())
      for (const Json& pair : pairs)
        if (pair.is_array() && pair.size() == 2) rejected_[company].insert({pair[0].get<std::string>(), pair[1].get<std::string>()});
    for (const Json& run : kept.value("runs", Json::array())) runs_.push_back(run_from(run));
    next_run_ = std::max(kept.value("nextRun", 1), 1);
  } catch (const Json::exception&) {
    rejected_.clear();
    runs_.clear();
  }
  for (const ReconRunRecord& r : runs_) next_run_ = std::max(next_run_, r.id + 1);
}

std::optional<std::string> ReconStatements::save() {
  if (file_.empty()) return std::nullopt;
  Json rejected = Json::object();
  for (const auto& [company, pairs] : rejected_) {
    Json list = Json::array();
    for (const auto& [row, line] : pairs) list.push_back({row, line});
    rejected[company] = list;
  }
  Json runs = Json::array();
  for (const ReconRunRecord& r : runs_) runs.push_back(run_json(r));
  const Json kept = {{"rejected", rejected}, {"runs", runs}, {"nextRun", next_run_}};
  std::filesystem::path temp = file_;
  temp += ".tmp";
  return platform::replace_file_durably(file_, temp, kept.dump());
}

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

std::optional<std::string> ReconStatements::reject(const std::string& company, const std::string& row_key,
                                                   const std::string& line_key) {
  util::MutexLock lock(mutex_);
  rejected_[company].insert({row_key, line_key});
  return save();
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
  const int id = next_run_++;
  // A run that could not be written down can still be undone while the connector runs.
  (void)save();
  return id;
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
  (void)save();
}

}  // namespace ov::jobs
