#include "jobs/recon_statement.h"

#include <algorithm>
#include <unordered_map>

#include "books/book_vouchers.h"
#include "books/brs_workbook.h"
#include "books/dates.h"
#include "util/text.h"

namespace ov::jobs {
namespace {

using Snapshot = std::shared_ptr<const ReconSnapshot>;

// The bank's lines of a snapshot, in the cache's order.
std::vector<tally::ReconLine> lines_of_bank(const ReconSnapshot& snapshot, const std::string& bank) {
  std::vector<tally::ReconLine> lines;
  for (const tally::ReconLine& l : snapshot.lines->lines)
    if (l.bank == bank) lines.push_back(l);
  return lines;
}

// What the connector sent to this bank: the fingerprint of each row it posted -> remote id.
std::unordered_map<std::string, std::string> sent_to(app::Store& store, const std::string& company,
                                                     const std::string& bank) {
  std::unordered_map<std::string, std::string> sent;
  const std::string wanted = util::to_lower_ascii(bank);
  for (const app::VoucherRecord& record : store.vouchers(company)) {
    if (util::to_lower_ascii(util::trim(record.bank_ledger)) != wanted) continue;
    const books::BookVoucher v = books::book_voucher(record);
    sent.emplace(v.fingerprint, v.remote_id);
  }
  return sent;
}

books::MatchResult match_against(const ReconContext& context, const std::string& company, const std::string& bank,
                                 const books::Statement& statement, const std::vector<tally::ReconLine>& lines) {
  const auto sent = sent_to(context.store, company, bank);
  const books::RejectedPairs rejected = context.statements.rejected(company);
  return books::match_statement({&statement.rows, &lines, &sent, &rejected});
}

// The statement's first and last dates, YYYYMMDD.
std::pair<std::string, std::string> period_of(const books::Statement& statement) {
  std::string from, to;
  for (const books::StatementRow& r : statement.rows) {
    if (r.date.empty()) continue;
    if (from.empty() || r.date < from) from = r.date;
    if (to.empty() || r.date > to) to = r.date;
  }
  return {from, to};
}

// The lines of `bank` can be worked with: known, and of a bank ledger of the company.
std::optional<ReconRefused> unusable_bank(const ReconSnapshot& snapshot, const std::string& bank) {
  if (!snapshot.lines_known()) return ReconRefused{ReconRefusal::lines_unknown, snapshot.note, snapshot.company};
  if (bank.empty()) return ReconRefused{ReconRefusal::no_bank, "", snapshot.company};
  if (std::find(snapshot.banks.begin(), snapshot.banks.end(), bank) == snapshot.banks.end())
    return ReconRefused{ReconRefusal::not_a_bank, bank, snapshot.company};
  return std::nullopt;
}

// The snapshot to work on for `bank`, or why there is none.
ReconResult<Snapshot> lines_for_bank(const ReconContext& context, const std::string& bank) {
  ReconResult<Snapshot> got = reconciliation_lines(context, false);
  if (const auto* snapshot = std::get_if<Snapshot>(&got))
    if (auto refused = unusable_bank(**snapshot, bank)) return *refused;
  return got;
}

}  // namespace

ReconResult<StatementMatch> match_bank_statement(const ReconContext& context, const std::string& bank,
                                               std::shared_ptr<const books::Statement> statement) {
  ReconResult<Snapshot> got = lines_for_bank(context, bank);
  if (auto* refused = std::get_if<ReconRefused>(&got)) return std::move(*refused);
  const ReconSnapshot& snapshot = *std::get<Snapshot>(got);
  if (std::none_of(statement->rows.begin(), statement->rows.end(), [](const auto& r) { return r.valid; }))
    return ReconRefused{ReconRefusal::no_rows, "", snapshot.company};

  StatementMatch out;
  out.company = snapshot.company;
  out.bank = bank;
  out.lines = lines_of_bank(snapshot, bank);
  out.match = match_against(context, snapshot.company, bank, *statement, out.lines);
  std::tie(out.from, out.to) = period_of(*statement);
  context.statements.keep_statement(snapshot.company, bank, statement);
  out.statement = std::move(statement);
  return out;
}

ReconResult<ReconciliationStatement> reconciliation_statement(const ReconContext& context, const std::string& bank,
                                                            const std::string& as_of_typed) {
  const std::optional<std::string> as_of = books::to_tally_date(as_of_typed);
  if (!as_of) return ReconRefused{ReconRefusal::unreadable_date, as_of_typed, ""};
  ReconResult<Snapshot> got = lines_for_bank(context, bank);
  if (auto* refused = std::get_if<ReconRefused>(&got)) return std::move(*refused);
  const ReconSnapshot& snapshot = *std::get<Snapshot>(got);

  const std::vector<tally::ReconLine> lines = lines_of_bank(snapshot, bank);
  const std::shared_ptr<const books::Statement> statement = context.statements.statement(snapshot.company, bank);
  books::MatchResult match;
  if (statement) match = match_against(context, snapshot.company, bank, *statement, lines);
  const double opening = -snapshot.opening_balance(bank);  // TallyPrime's sign: a debit is negative
  ReconciliationStatement out;
  out.brs = books::reconciliation_statement(
      {bank, *as_of, opening, &lines, statement.get(), statement ? &match : nullptr});
  out.with_statement = statement != nullptr;
  if (statement) out.statement_to = period_of(*statement).second;
  return out;
}

ReconResult<service::ExportOutcome> export_reconciliation_statement(const ReconContext& context, const std::string& bank,
                                                                  const std::string& as_of_typed,
                                                                  const WorkbookTarget& target) {
  ReconResult<ReconciliationStatement> got = reconciliation_statement(context, bank, as_of_typed);
  if (auto* refused = std::get_if<ReconRefused>(&got)) return std::move(*refused);
  return books::export_brs(std::get<ReconciliationStatement>(got).brs, target.folder, target.file_name,
                           target.exported_at, target.stamp);
}

}  // namespace ov::jobs
