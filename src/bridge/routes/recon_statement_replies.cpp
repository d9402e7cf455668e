#include "bridge/routes/recon_statement_replies.h"

#include "books/brs_workbook.h"
#include "books/dates.h"
#include "bridge/bridge_state.h"
#include "bridge/routes/export_reply.h"
#include "bridge/routes/recon_replies.h"
#include "bridge/routes/route_helpers.h"
#include "jobs/recon_statement.h"

namespace ov::bridge {
namespace {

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

Json match_json(const jobs::StatementMatch& found) {
  const books::Statement& statement = *found.statement;
  const std::vector<tally::ReconLine>& lines = found.lines;
  const books::MatchResult& m = found.match;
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

}  // namespace

Reply recon_match_reply(Call& call, const ReconMatchRequest& request) {
  const ReconCall recon(call);
  auto statement = std::make_shared<const books::Statement>(books::read_statement(*request.smart_data));
  const auto got = jobs::match_bank_statement(recon.context(), request.bank, std::move(statement));
  if (const auto* refused = std::get_if<jobs::ReconRefused>(&got)) return refusal_reply(*refused);
  const jobs::StatementMatch& found = std::get<jobs::StatementMatch>(got);
  Json out = match_json(found);
  out["company"] = found.company;
  out["bank"] = found.bank;
  out["from"] = found.from;
  out["to"] = found.to;
  out["fromDisplay"] = books::display_date(found.from);
  out["toDisplay"] = books::display_date(found.to);
  return Reply::ok(out);
}

Reply recon_brs_reply(Call& call, const std::string& bank, const std::string& as_of) {
  const ReconCall recon(call);
  const auto got = jobs::reconciliation_statement(recon.context(), bank, as_of);
  if (const auto* refused = std::get_if<jobs::ReconRefused>(&got)) return refusal_reply(*refused);
  const jobs::ReconciliationStatement& work = std::get<jobs::ReconciliationStatement>(got);
  Json out = brs_json(work.brs, work.with_statement);
  out["statementTo"] = work.statement_to;
  out["statementToDisplay"] = books::display_date(work.statement_to);
  return Reply::ok(out);
}

Reply recon_brs_export_reply(Call& call, const BrsExportRequest& request) {
  const ReconCall recon(call);
  const auto [exported_at, stamp] = export_times(call.state().clock());
  const jobs::WorkbookTarget target{call.state().downloads_dir(), request.file_name, exported_at, stamp};
  const auto got = jobs::export_reconciliation_statement(recon.context(), request.bank, request.as_of, target);
  if (const auto* refused = std::get_if<jobs::ReconRefused>(&got)) return refusal_reply(*refused);
  return export_reply(std::get<service::ExportOutcome>(got));
}

}  // namespace ov::bridge
