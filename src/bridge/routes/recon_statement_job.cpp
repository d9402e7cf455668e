#include "bridge/routes/recon_statement_job.h"

#include <algorithm>
#include <unordered_map>

#include "app/store.h"
#include "books/book_vouchers.h"
#include "books/brs.h"
#include "books/dates.h"
#include "books/statement_match.h"
#include "platform/environment.h"
#include "bridge/bridge_state.h"
#include "bridge/routes/recon_job.h"
#include "books/brs_workbook.h"
#include "bridge/routes/route_helpers.h"
#include "util/path_text.h"
#include "util/text.h"

namespace ov::bridge {
namespace {

// The bank's lines of a snapshot, in the cache's order.
std::vector<tally::ReconLine> lines_of_bank(const ReconSnapshot& snapshot, const std::string& bank) {
  std::vector<tally::ReconLine> lines;
  for (const tally::ReconLine& l : snapshot.lines->lines)
    if (l.bank == bank) lines.push_back(l);
  return lines;
}

// What the connector sent to this bank: the fingerprint of each row it posted -> remote id.
std::unordered_map<std::string, std::string> sent_to(BridgeState& state, const std::string& company,
                                                     const std::string& bank) {
  std::unordered_map<std::string, std::string> sent;
  const std::string wanted = util::to_lower_ascii(bank);
  for (const app::VoucherRecord& record : state.store().vouchers(company)) {
    if (util::to_lower_ascii(util::trim(record.bank_ledger)) != wanted) continue;
    const books::BookVoucher v = books::book_voucher(record);
    sent.emplace(v.fingerprint, v.remote_id);
  }
  return sent;
}

Json row_json(const books::StatementRow& r) {
  return {{"index", r.index},
          {"date", r.date},
          {"dateDisplay", books::display_date(r.date)},
          {"valueDate", r.value_date},
          {"bankDate", r.bank_date()},
          {"bankDateDisplay", books::display_date(r.bank_date())},
          {"narration", r.narration},
          {"reference", r.reference},
          {"amount", r.amount},
          {"isDebit", r.is_debit},
          {"balance", r.balance ? Json(*r.balance) : Json()},
          {"key", books::match_row_key(r)}};
}

Json line_with_key(const tally::ReconLine& line) {
  Json out = books::line_json(line);
  out["key"] = books::match_line_key(line);
  return out;
}

Json match_json(const books::Statement& statement, const std::vector<tally::ReconLine>& lines,
                const books::MatchResult& m) {
  Json matched = Json::array(), ambiguous = Json::array(), bank_only = Json::array(), books_only = Json::array();
  int to_apply = 0;
  for (const books::MatchedPair& p : m.matched) {
    const books::StatementRow& row = statement.rows[p.row];
    const tally::ReconLine& line = lines[p.line];
    const bool done = line.bankersDate == row.bank_date();
    to_apply += !done;
    matched.push_back({{"row", row_json(row)}, {"line", line_with_key(line)}, {"why", p.why}, {"done", done}});
  }
  for (const books::AmbiguousRow& a : m.ambiguous) {
    Json candidates = Json::array();
    for (size_t l : a.lines) candidates.push_back(line_with_key(lines[l]));
    ambiguous.push_back({{"row", row_json(statement.rows[a.row])}, {"lines", candidates}, {"why", a.why}});
  }
  for (size_t r : m.rows_without_line) bank_only.push_back(row_json(statement.rows[r]));
  for (size_t l : m.lines_without_row) books_only.push_back(line_with_key(lines[l]));
  return {{"matched", matched},       {"ambiguous", ambiguous}, {"bankOnly", bank_only},
          {"booksOnly", books_only},  {"toApply", to_apply}};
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

std::optional<Reply> unknown_bank(const ReconSnapshot& snapshot, const std::string& bank) {
  if (bank.empty()) return Reply::failure(400, "Choose the bank ledger the statement is of.");
  if (std::find(snapshot.banks.begin(), snapshot.banks.end(), bank) == snapshot.banks.end())
    return Reply::failure(400, "“" + bank + "” is not a bank ledger of " + snapshot.company + ".");
  return std::nullopt;
}

Json entry_json(const books::BrsEntry& e) {
  return {{"date", e.date},           {"dateDisplay", books::display_date(e.date)},
          {"narration", e.narration}, {"reference", e.reference},
          {"voucher", e.voucher},     {"amount", e.amount}};
}

Json section_json(const char* id, const char* title, const books::BrsSection& s) {
  Json entries = Json::array();
  for (const books::BrsEntry& e : s.entries) entries.push_back(entry_json(e));
  return {{"id", id}, {"title", title}, {"entries", entries}, {"total", s.total}};
}

Json brs_json(const books::Brs& brs, bool with_statement) {
  return {{"bank", brs.bank},
          {"asOf", brs.as_of},
          {"asOfDisplay", books::display_date(brs.as_of)},
          {"booksBalance", brs.books_balance},
          {"sections",
           {section_json("issued", books::BRS_ISSUED_TITLE, brs.issued_not_presented),
            section_json("deposited", books::BRS_DEPOSITED_TITLE, brs.deposited_not_cleared),
            section_json("bankDebits", books::BRS_BANK_DEBITS_TITLE, brs.bank_debits),
            section_json("bankCredits", books::BRS_BANK_CREDITS_TITLE, brs.bank_credits)}},
          {"bankBalance", brs.bank_balance},
          {"statement", with_statement},
          {"statementBalance", brs.statement_balance ? Json(*brs.statement_balance) : Json()},
          {"difference", brs.difference ? Json(*brs.difference) : Json()},
          {"balanced", brs.balanced()}};
}

struct BrsWork {
  books::Brs brs;
  bool with_statement = false;
  std::string statement_to;  // the statement's last date, YYYYMMDD
};

// The statement of `bank` as of the date typed, or the refusal.
std::variant<BrsWork, Reply> work_out_brs(Call& call, const std::string& bank, const std::string& as_of_typed) {
  const std::optional<std::string> as_of = books::to_tally_date(as_of_typed);
  if (!as_of) return Reply::failure(400, books::unreadable_date_message(as_of_typed));
  auto got = recon_snapshot(call, false);
  if (auto* refused = std::get_if<Reply>(&got)) return *refused;
  const ReconSnapshot& snapshot = *std::get<std::shared_ptr<const ReconSnapshot>>(got);
  if (auto refused = unknown_bank(snapshot, bank)) return *refused;
  BridgeState& state = call.state();
  const std::vector<tally::ReconLine> lines = lines_of_bank(snapshot, bank);
  const std::shared_ptr<const books::Statement> statement = state.recon_statements().statement(snapshot.company, bank);
  books::MatchResult match;
  if (statement) {
    const auto sent = sent_to(state, snapshot.company, bank);
    const books::RejectedPairs rejected = state.recon_statements().rejected(snapshot.company);
    match = books::match_statement({&statement->rows, &lines, &sent, &rejected});
  }
  const double opening = -snapshot.opening_balance(bank);  // TallyPrime's sign: a debit is negative
  BrsWork work;
  work.brs = books::reconciliation_statement(
      {bank, *as_of, opening, &lines, statement.get(), statement ? &match : nullptr});
  work.with_statement = statement != nullptr;
  if (statement) work.statement_to = period_of(*statement).second;
  return work;
}

}  // namespace

Reply recon_match_reply(Call& call, const ReconMatchRequest& request) {
  auto got = recon_snapshot(call, false);
  if (auto* refused = std::get_if<Reply>(&got)) return *refused;
  const ReconSnapshot& snapshot = *std::get<std::shared_ptr<const ReconSnapshot>>(got);
  if (auto refused = unknown_bank(snapshot, request.bank)) return *refused;
  auto statement = std::make_shared<const books::Statement>(books::read_statement(*request.smart_data));
  if (std::none_of(statement->rows.begin(), statement->rows.end(), [](const auto& r) { return r.valid; }))
    return Reply::failure(400, "This statement has no rows with a date and an amount.");

  BridgeState& state = call.state();
  const std::vector<tally::ReconLine> lines = lines_of_bank(snapshot, request.bank);
  const auto sent = sent_to(state, snapshot.company, request.bank);
  const books::RejectedPairs rejected = state.recon_statements().rejected(snapshot.company);
  const books::MatchResult m = books::match_statement({&statement->rows, &lines, &sent, &rejected});
  state.recon_statements().keep_statement(snapshot.company, request.bank, statement);

  Json out = match_json(*statement, lines, m);
  const auto [from, to] = period_of(*statement);
  out["company"] = snapshot.company;
  out["bank"] = request.bank;
  out["from"] = from;
  out["to"] = to;
  out["fromDisplay"] = books::display_date(from);
  out["toDisplay"] = books::display_date(to);
  return Reply::ok(out);
}

Reply recon_reject_reply(Call& call, const ReconRejectRequest& request) {
  BridgeState& state = call.state();
  const std::string company = state.books_company(state.tally_status());
  if (request.row_key.empty() || request.line_key.empty()) return Reply::failure(400, "Nothing selected.");
  if (auto failure = state.recon_statements().reject(company, request.row_key, request.line_key))
    return Reply::failure(500, "The connector could not keep that choice for later: " + *failure);
  return Reply::ok();
}

Reply recon_brs_reply(Call& call, const std::string& bank, const std::string& as_of) {
  auto got = work_out_brs(call, bank, as_of);
  if (auto* refused = std::get_if<Reply>(&got)) return *refused;
  const BrsWork& work = std::get<BrsWork>(got);
  Json out = brs_json(work.brs, work.with_statement);
  out["statementTo"] = work.statement_to;
  out["statementToDisplay"] = books::display_date(work.statement_to);
  return Reply::ok(out);
}

Reply recon_brs_export_reply(Call& call, const BrsExportRequest& request) {
  auto got = work_out_brs(call, request.bank, request.as_of);
  if (auto* refused = std::get_if<Reply>(&got)) return *refused;
  const auto [exported_at, stamp] = export_times();
  const service::ExportOutcome saved =
      books::export_brs(std::get<BrsWork>(got).brs, call.state().downloads_dir(), request.file_name, exported_at, stamp);
  using Kind = service::ExportOutcome::Kind;
  switch (saved.kind) {
    case Kind::saved: break;
    case Kind::nothing_to_export:
    case Kind::unusable_name: return Reply::failure(400, saved.error);
    case Kind::write_failed: return Reply::failure(500, saved.error);
  }
  return Reply::ok({{"path", util::path_to_utf8(saved.path)},
                    {"fileName", saved.file_name},
                    {"message", service::saved_message(saved, platform::home_folder())}});
}

}  // namespace ov::bridge
