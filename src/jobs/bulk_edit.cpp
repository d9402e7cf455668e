#include "jobs/bulk_edit.h"

#include <algorithm>
#include <map>
#include <unordered_set>

#include "books/dates.h"
#include "util/text.h"

namespace ov::jobs {
namespace {

std::string lower(std::string_view text) { return util::to_lower_ascii(util::trim(text)); }

std::vector<std::string> distinct_ids(const std::vector<std::string>& ids) {
  std::vector<std::string> out;
  std::unordered_set<std::string> seen;
  for (const std::string& id : ids) {
    std::string trimmed(util::trim(id));
    if (!trimmed.empty() && seen.insert(trimmed).second) out.push_back(std::move(trimmed));
  }
  return out;
}

// The company's records of `ids`, in the order asked; ids the book lacks drop out.
std::vector<books::BookVoucher> chosen_from_book(const app::Store& store, const std::string& company,
                                                 const std::vector<std::string>& ids) {
  std::map<std::string, books::BookVoucher> index;
  for (const app::VoucherRecord& record : store.vouchers(company)) {
    books::BookVoucher v = books::book_voucher(record);
    index[v.remote_id] = std::move(v);
  }
  std::vector<books::BookVoucher> chosen;
  for (const std::string& id : ids)
    if (auto it = index.find(id); it != index.end()) chosen.push_back(it->second);
  return chosen;
}

// None when the company has `name` in any letter case; else why the edit cannot go on. A new
// ledger is never made up here: a name mistyped would become a ledger of the wrong group.
std::optional<VoucherEditRefused> ledger_problem(BooksSurroundings& around, tally::TallyClient& client,
                                                 const std::string& name) {
  try {
    const tally::Outcome<std::vector<tally::LedgerEntry>> read = around.ledgers_now(client);
    // A list TallyPrime did not give cannot say the ledger is missing.
    if (!read.answered()) return VoucherEditRefused{VoucherEditRefusal::ledgers_unread, tally::no_answer_text(read)};
    const std::vector<tally::LedgerEntry>& ledgers = read.answer();
    if (std::any_of(ledgers.begin(), ledgers.end(), [&](const auto& l) { return lower(l.name) == lower(name); }))
      return std::nullopt;
  } catch (const tally::TallyError& error) {
    return VoucherEditRefused{VoucherEditRefusal::ledgers_unread, error.what()};
  }
  return VoucherEditRefused{VoucherEditRefusal::unknown_ledger, name};
}

// Each planned voucher's fate: left when the plan changes nothing, changed only when the
// read-back confirmed it, else not changed with whatever TallyPrime or the check said.
std::vector<EditedVoucher> fates(const std::vector<books::PlannedEdit>& plan,
                                 const std::vector<books::VoucherResult>& posted) {
  std::map<std::string, const books::VoucherResult*> by_id;
  for (const auto& r : posted) by_id[r.remote_id] = &r;
  std::vector<EditedVoucher> out;
  for (const books::PlannedEdit& p : plan) {
    const std::string& id = p.voucher.remote_id;
    auto it = by_id.find(id);
    if (!p.changes)
      out.push_back({id, VoucherFate::left, p.reason});
    else if (it != by_id.end() && it->second->ok)
      out.push_back({id, VoucherFate::changed, ""});
    else
      out.push_back({id, VoucherFate::not_changed, it != by_id.end() ? it->second->error : ""});
  }
  return out;
}

VoucherEditOutcome refusal(VoucherEditRefusal why, std::string detail = "") {
  VoucherEditOutcome outcome;
  outcome.refused = VoucherEditRefused{why, std::move(detail)};
  return outcome;
}

}  // namespace

VoucherEditOutcome edit_vouchers(app::Store& store, BooksSurroundings& around, VoucherEditInput input) {
  const std::vector<std::string> ids = distinct_ids(input.remote_ids);
  if (ids.empty()) return refusal(VoucherEditRefusal::nothing_selected);
  if (input.date) {
    input.edit.date = books::to_tally_date(*input.date);
    if (!input.edit.date) return refusal(VoucherEditRefusal::unreadable_date, *input.date);
  }

  VoucherEditOutcome outcome;
  around.holding_tally([&] {
    const std::optional<std::string> company = around.reach();
    if (!company) {
      outcome.refused = VoucherEditRefused{VoucherEditRefusal::unreachable, ""};
      return;
    }
    outcome.company = *company;
    tally::TallyClient client = around.client_for(*company);
    const std::vector<books::BookVoucher> chosen = chosen_from_book(store, *company, ids);
    if (chosen.empty()) {
      outcome.refused = VoucherEditRefused{VoucherEditRefusal::not_in_book, ""};
      return;
    }
    if (input.edit.ledger) {
      outcome.refused = ledger_problem(around, client, *input.edit.ledger);
      if (outcome.refused) return;
    }
    outcome.plan = books::plan_bulk_edit(chosen, input.edit);
    if (input.preview) return;
    std::vector<books::BookVoucher> changing;
    for (const books::PlannedEdit& p : outcome.plan)
      if (p.changes) changing.push_back(p.voucher);
    // Nothing is posted for a voucher the edit leaves as it is: re-posting it unchanged would
    // count as an edit that never happened.
    if (!changing.empty()) outcome.run = books::edit_book_vouchers(client, changing, input.edit);
  });
  if (outcome.refused || input.preview) return outcome;

  outcome.vouchers = fates(outcome.plan, outcome.run.results);
  if (!outcome.run.patches.empty()) outcome.saved = store.update_vouchers(outcome.company, outcome.run.patches).saved;
  around.books_changed();
  return outcome;
}

}  // namespace ov::jobs
