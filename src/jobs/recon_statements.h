#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "books/statement_match.h"
#include "books/statement_rows.h"
#include "util/thread_annotations.h"

namespace ov::jobs {

// The file beside the state file that keeps the pairs turned down and the undoable writes.
inline constexpr const char* RECON_FILE = "reconciliation.json";

// A bankers' date one reconciliation write set on a line, and what the line held before.
struct RunLine {
  std::string remote_id;
  std::string bank;
  std::string date;    // the voucher's date, YYYYMMDD
  std::string before;  // YYYYMMDD, "" when it was unreconciled
  std::string after;
};

struct ReconRunRecord {
  int id = 0;
  std::string company;
  std::vector<RunLine> lines;
  bool undone = false;
};

// What reconciliation from a statement keeps between requests, per company: the last
// statement matched for each bank (the Bank Reconciliation Statement takes its bank-only rows
// and closing balances from it; kept for the connector's run), the pairs the user turned down,
// and the bankers' dates each write set, so a run can be undone. The pairs and the runs are
// kept in a file of their own beside the state file, rewritten whole (durably) at each
// change. Thread-safe.
class ReconStatements {
 public:
  // The most runs kept; older ones can no longer be undone.
  static constexpr size_t MAX_RUNS = 50;

  // Reads `file` when it exists (a file that does not read is left and ignored); "" keeps
  // nothing on disk.
  explicit ReconStatements(std::filesystem::path file = {});

  void keep_statement(const std::string& company, const std::string& bank,
                      std::shared_ptr<const books::Statement> statement);
  std::shared_ptr<const books::Statement> statement(const std::string& company, const std::string& bank) const;

  // The pair is not proposed again. The system's words when it could not be written down (it
  // is still refused for this run).
  std::optional<std::string> reject(const std::string& company, const std::string& row_key, const std::string& line_key);
  books::RejectedPairs rejected(const std::string& company) const;

  // Keeps a run and returns its id (1, 2, ...); a run without lines is not kept and gives 0.
  int record_run(const std::string& company, std::vector<RunLine> lines);
  // The run of `company` with `id`, if it is still kept.
  std::optional<ReconRunRecord> run(const std::string& company, int id) const;
  void mark_undone(int id);

 private:
  // Writes the pairs and runs to file_; the failure's words, if any.
  std::optional<std::string> save() REQUIRES(mutex_);

  const std::filesystem::path file_;
  mutable util::Mutex mutex_;
  std::map<std::pair<std::string, std::string>, std::shared_ptr<const books::Statement>> statements_
      GUARDED_BY(mutex_);
  std::map<std::string, books::RejectedPairs> rejected_ GUARDED_BY(mutex_);
  std::vector<ReconRunRecord> runs_ GUARDED_BY(mutex_);  // oldest first
  int next_run_ GUARDED_BY(mutex_) = 1;
};

}  // namespace ov::jobs
