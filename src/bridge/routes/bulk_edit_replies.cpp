#include "bridge/routes/bulk_edit_replies.h"

#include <algorithm>
#include <map>

#include "app/store.h"
#include "books/book_vouchers.h"
#include "books/bulk_plan.h"
#include "books/dates.h"
#include "books/ledger_edits.h"
#include "bridge/bridge_state.h"
#include "bridge/routes/book_json.h"
#include "bridge/routes/books_surroundings.h"
#include "bridge/routes/route_helpers.h"
#include "jobs/bulk_edit.h"
#include "jobs/ledger_edit.h"
#include "tally/tally_client.h"
#include "util/text.h"

namespace ov::bridge {
namespace {

constexpr size_t kMaxListed = 1000;

// "Updated 9 of 11 vouchers", the noun agreeing with the whole.
std::string of_all(const char* before, long long n, size_t all, std::string_view one, std::string_view many,
                   const char* after) {
  return before + std::to_string(n) + " of " + util::count_of(static_cast<long long>(all), one, many) + after;
}

Json import_groups(const std::vector<app::VoucherRecord>& records) {
  struct Group {
    std::string imported_at, bank, first_date, last_date;
    int count = 0;
  };
  std::map<std::string, Group> groups;
  for (const app::VoucherRecord& record : records) {
    const books::BookVoucher v = books::book_voucher(record);
    const std::string stamp = books::import_stamp(v.remote_id);
    if (stamp.empty()) continue;
    Group& g = groups[stamp];
    if (g.count++ == 0) {
      g.imported_at = record.imported_at;
      g.bank = v.bank_ledger;
      g.first_date = g.last_date = v.date;
    }
    g.first_date = std::min(g.first_date, v.date);
    g.last_date = std::max(g.last_date, v.date);
  }
  Json out = Json::array();
  for (auto it = groups.rbegin(); it != groups.rend(); ++it) {
    const Group& g = it->second;
    out.push_back(Json{{"stamp", it->first},
                       {"importedAt", g.imported_at},
                       {"count", g.count},
                       {"bankLedger", g.bank},
                       {"fromDisplay", books::display_date(g.first_date)},
                       {"toDisplay", books::display_date(g.last_date)}});
  }
  return out;
}

// A voucher record whole, as the list shows it.
Json record_json(const app::VoucherRecord& record) {
  Json out = book_voucher_json(books::book_voucher(record));
  out["importedAt"] = record.imported_at;
  return out;
}

Json fields_json(const books::EditableFields& f) {
  return Json{{"date", f.date}, {"dateDisplay", books::display_date(f.date)}, {"narration", f.narration},
              {"ledger", f.ledger}, {"voucherType", f.voucher_type}};
}

Json preview_json(const std::vector<books::PlannedEdit>& plan) {
  Json out = Json::array();
  for (const books::PlannedEdit& p : plan) {
    Json line{{"remoteId", p.voucher.remote_id}, {"before", fields_json(p.before)}, {"after", fields_json(p.after)},
              {"changes", p.changes}};
    if (!p.changes) line["reason"] = p.reason;
    out.push_back(std::move(line));
  }
  return out;
}

// One line per chosen voucher: changed (TallyPrime's read-back shows it), left as it was (the
// plan's reason), or not changed (TallyPrime's or the check's words).
Json edit_results_json(const std::vector<jobs::EditedVoucher>& vouchers) {
  Json out = Json::array();
  for (const jobs::EditedVoucher& v : vouchers) {
    Json j{{"remoteId", v.remote_id}};
    switch (v.fate) {
      case jobs::VoucherFate::left:
        j["ok"] = true;
        j["changed"] = false;
        j["reason"] = v.reason;
        break;
      case jobs::VoucherFate::changed:
        j["ok"] = true;
        j["changed"] = true;
        break;
      case jobs::VoucherFate::not_changed:
        j["ok"] = false;
        j["changed"] = false;
        j["error"] = v.reason.empty() ? "Tally did not apply the change." : v.reason;
        break;
    }
    out.push_back(std::move(j));
  }
  return out;
}

// "Updated 9 of 11 vouchers in Tally.", and where the others are told.
std::string updated_message(int changed, size_t requested) {
  std::string out = of_all("Updated ", changed, requested, "voucher", "vouchers", " in Tally.");
  const size_t others = requested - static_cast<size_t>(changed);
  if (others == 1) out += " The other one is listed with the reason.";
  if (others > 1) out += " The other " + std::to_string(others) + " are listed with the reason.";
  return out;
}

// What a post that changed nothing says first: the gateway's failure, TallyPrime's first line
// error, or the first voucher's reason.
std::string first_error(const books::VoucherBulkRun& run) {
  std::string error = run.gateway_error.value_or("");
  if (error.empty() && !run.line_errors.empty()) error = run.line_errors.front();
  for (const auto& r : run.results)
    if (error.empty() && !r.error.empty()) error = r.error;
  return error.empty() ? "Tally did not apply the changes." : error;
}

// An unknown ledger is named in `missingLedger`, so the window can offer to create it with its group.
Reply voucher_edit_refusal(const jobs::VoucherEditRefused& refused, const std::string& company) {
  switch (refused.why) {
    case jobs::VoucherEditRefusal::nothing_selected: return Reply::failure(400, "Nothing selected.");
    case jobs::VoucherEditRefusal::unreadable_date:
      return Reply::failure(400, books::unreadable_date_message(refused.detail));
    case jobs::VoucherEditRefusal::unreachable: return not_reachable();
    case jobs::VoucherEditRefusal::not_in_book:
      return Reply::failure(404, "Those vouchers are not in this connector's book, so Tally cannot edit them.");
    case jobs::VoucherEditRefusal::ledgers_unread: return Reply::failure(502, refused.detail);
    case jobs::VoucherEditRefusal::unknown_ledger: break;
  }
  return Reply::failure(400,
                        (company.empty() ? std::string("The company") : company) + " has no ledger \u201c" +
                            refused.detail + "\u201d. Create it with its group, or choose a ledger the company has.",
                        Json{{"missingLedger", refused.detail}});
}

}  // namespace

Reply my_vouchers_reply(Call& call) {
  BridgeState& state = call.state();
  const std::string company = state.books_company(state.tally_status());
  const std::vector<app::VoucherRecord> records = state.store().vouchers(company);
  std::vector<const app::VoucherRecord*> newest;
  for (const app::VoucherRecord& record : records) newest.push_back(&record);
  std::stable_sort(newest.begin(), newest.end(), [](const auto* a, const auto* b) { return a->date > b->date; });
  Json vouchers = Json::array();
  for (size_t i = 0; i < newest.size() && i < kMaxListed; ++i) vouchers.push_back(record_json(*newest[i]));
  return Reply::ok(Json{{"company", company}, {"vouchers", vouchers}, {"imports", import_groups(records)}});
}

Reply voucher_bulk_edit_reply(Call& call, const VoucherBulkRequest& request) {
  BridgeBooksSurroundings around(call.state(), call.busy_section());
  const jobs::VoucherEditOutcome outcome = jobs::edit_vouchers(call.state().store(), around, request.input);
  if (outcome.refused) return voucher_edit_refusal(*outcome.refused, outcome.company);
  const size_t requested = outcome.plan.size();
  if (request.input.preview) {
    const auto& plan = outcome.plan;
    const auto changing = std::count_if(plan.begin(), plan.end(), [](const auto& p) { return p.changes; });
    return Reply::ok(Json{{"preview", preview_json(plan)},
                          {"requested", requested},
                          {"message", of_all("", changing, requested, "voucher", "vouchers", " would change in Tally.")}});
  }
  const books::VoucherBulkRun& run = outcome.run;
  Json out{{"altered", run.altered}, {"requested", requested}, {"errors", run.errors},
           {"lineErrors", run.line_errors}, {"results", edit_results_json(outcome.vouchers)}};
  if (!outcome.saved) out["storeError"] = outcome.saved.error();
  if (run.copies_left > 0) {
    out["created"] = run.copies_left;
    return Reply::failure(500,
                          "Tally created " + util::count_of(run.copies_left, "duplicate voucher", "duplicate vouchers") +
                              " instead of editing. Check them in Tally before retrying.",
                          out);
  }
  if (run.altered == 0) {
    if (run.results.empty())
      return Reply::failure(200,
                            "Nothing was changed: none of the " +
                                util::count_of(static_cast<long long>(requested), "voucher", "vouchers") +
                                " needed a change. Each is listed with the reason.",
                            out);
    return Reply::failure(502, first_error(run), out);
  }
  out["message"] = updated_message(run.altered, requested);
  return Reply::ok(out);
}

Reply ledger_bulk_edit_reply(Call& call, const LedgerBulkRequest& request) {
  BridgeBooksSurroundings around(call.state(), call.busy_section());
  const jobs::LedgerEditOutcome outcome = jobs::edit_ledgers(call.state().store(), around, request.edit);
  if (outcome.refused) {
    switch (*outcome.refused) {
      case jobs::LedgerEditRefusal::nothing_selected: return Reply::failure(400, "Nothing selected.");
      case jobs::LedgerEditRefusal::unreachable: return not_reachable();
      case jobs::LedgerEditRefusal::ledgers_unread: return Reply::failure(502, outcome.detail);
    }
  }
  const books::LedgerBulkRun& run = outcome.run;
  Json failed = Json::array();
  for (const auto& f : run.failed) failed.push_back(Json{{"name", f.name}, {"error", f.error}});
  return Reply::ok(Json{{"updated", run.updated},
                        {"failed", failed},
                        {"recordsUpdated", outcome.records_renamed},
                        {"message", of_all("Updated ", run.updated, run.requested, "ledger", "ledgers", ".")}});
}

}  // namespace ov::bridge
