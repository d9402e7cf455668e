#include "bridge/routes/bulk_edit_job.h"

#include <algorithm>
#include <map>

#include "app/store.h"
#include "books/book_vouchers.h"
#include "books/bulk_plan.h"
#include "books/dates.h"
#include "books/ledger_edits.h"
#include "bridge/bridge_state.h"
#include "bridge/routes/book_json.h"
#include "bridge/routes/master_replies.h"
#include "bridge/routes/route_helpers.h"
#include "tally/tally_client.h"
#include "util/text.h"

namespace ov::bridge {
namespace {

constexpr size_t kMaxListed = 1000;

std::string lower(std::string_view text) { return util::to_lower_ascii(util::trim(text)); }

// "Updated 9 of 11 vouchers", the noun agreeing with the whole.
std::string of_all(const char* before, long long n, size_t all, std::string_view one, std::string_view many,
                   const char* after) {
  return before + std::to_string(n) + " of " + util::count_of(static_cast<long long>(all), one, many) + after;
}

// The forced probe every edit begins with, and the company it then works on.
struct Target {
  std::string company;
  tally::TallyClient client;
};
std::optional<Target> reachable_target(BridgeState& state) {
  const TallyStatus status = state.tally_state(true);
  if (!status.reachable) return std::nullopt;
  const std::string company = state.books_company(status);
  return Target{company, state.client_for(company)};
}

std::vector<books::BookVoucher> book_of(BridgeState& state, const std::string& company) {
  std::vector<books::BookVoucher> book;
  for (const app::VoucherRecord& record : state.store().vouchers(company)) book.push_back(books::book_voucher(record));
  return book;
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
Json edit_results_json(const std::vector<books::PlannedEdit>& plan, const std::vector<books::VoucherResult>& posted) {
  std::map<std::string, const books::VoucherResult*> by_id;
  for (const auto& r : posted) by_id[r.remote_id] = &r;
  Json out = Json::array();
  for (const books::PlannedEdit& p : plan) {
    Json j{{"remoteId", p.voucher.remote_id}};
    auto it = by_id.find(p.voucher.remote_id);
    if (!p.changes) {
      j["ok"] = true;
      j["changed"] = false;
      j["reason"] = p.reason;
    } else if (it != by_id.end() && it->second->ok) {
      j["ok"] = true;
      j["changed"] = true;
    } else {
      j["ok"] = false;
      j["changed"] = false;
      j["error"] = it != by_id.end() ? it->second->error : "Tally did not apply the change.";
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

// The ledger asked for, when the company has it in any letter case; else the refusal, which
// names it so the window can offer to create it with its group. A new ledger is never made up
// here: a name mistyped would become a ledger of the wrong group.
std::optional<Reply> refuse_unknown_ledger(BridgeState& state, Target& target, const std::string& name) {
  try {
    const tally::Outcome<std::vector<tally::LedgerEntry>> read = state.lists().ledgers(target.client, true);
    // A list TallyPrime did not give cannot say the ledger is missing.
    if (!read.answered()) return Reply::failure(502, tally::no_answer_text(read));
    const std::vector<tally::LedgerEntry>& ledgers = read.answer();
    if (std::any_of(ledgers.begin(), ledgers.end(), [&](const auto& l) { return lower(l.name) == lower(name); }))
      return std::nullopt;
  } catch (const tally::TallyError& error) {
    return Reply::failure(502, error.what());
  }
  return Reply::failure(400,
                        (target.company.empty() ? std::string("The company") : target.company) + " has no ledger \u201c" +
                            name + "\u201d. Create it with its group, or choose a ledger the company has.",
                        Json{{"missingLedger", name}});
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

Reply voucher_bulk_edit_reply(Call& call, VoucherBulkRequest request) {
  BridgeState& state = call.state();
  if (request.remote_ids.empty()) return Reply::failure(400, "Nothing selected.");
  if (request.date) {
    request.edit.date = books::to_tally_date(*request.date);
    if (!request.edit.date) return Reply::failure(400, books::unreadable_date_message(*request.date));
  }

  books::VoucherBulkRun run;
  std::vector<books::PlannedEdit> plan;
  std::string company;
  const std::optional<Reply> refused = call.holding_busy([&]() -> std::optional<Reply> {
    std::optional<Target> target = reachable_target(state);
    if (!target) return not_reachable();
    company = target->company;
    std::map<std::string, books::BookVoucher> index;
    for (books::BookVoucher& v : book_of(state, company)) index[v.remote_id] = std::move(v);
    std::vector<books::BookVoucher> chosen;
    for (const std::string& id : request.remote_ids)
      if (auto it = index.find(id); it != index.end()) chosen.push_back(it->second);
    if (chosen.empty())
      return Reply::failure(404, "Those vouchers are not in this connector's book, so Tally cannot edit them.");
    if (request.edit.ledger)
      if (auto refused = refuse_unknown_ledger(state, *target, *request.edit.ledger)) return *refused;
    plan = books::plan_bulk_edit(chosen, request.edit);
    if (request.preview) return std::nullopt;
    std::vector<books::BookVoucher> changing;
    for (const books::PlannedEdit& p : plan)
      if (p.changes) changing.push_back(p.voucher);
    // Nothing is posted for a voucher the edit leaves as it is: re-posting it unchanged would
    // count as an edit that never happened.
    if (!changing.empty()) run = books::edit_book_vouchers(target->client, changing, request.edit);
    return std::nullopt;
  });
  if (refused) return *refused;
  const size_t requested = plan.size();
  if (request.preview) {
    const auto changing = std::count_if(plan.begin(), plan.end(), [](const auto& p) { return p.changes; });
    return Reply::ok(Json{{"preview", preview_json(plan)},
                          {"requested", requested},
                          {"message", of_all("", changing, requested, "voucher", "vouchers", " would change in Tally.")}});
  }
  app::SaveStatus saved;
  if (!run.patches.empty()) saved = state.store().update_vouchers(company, run.patches).saved;
  state.recon_cache_stale();

  Json out{{"altered", run.altered}, {"requested", requested}, {"errors", run.errors},
           {"lineErrors", run.line_errors}, {"results", edit_results_json(plan, run.results)}};
  if (!saved) out["storeError"] = saved.error();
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
    std::string error = run.gateway_error.value_or("");
    if (error.empty() && !run.line_errors.empty()) error = run.line_errors.front();
    for (const auto& r : run.results)
      if (error.empty() && !r.error.empty()) error = r.error;
    return Reply::failure(502, error.empty() ? "Tally did not apply the changes." : error, out);
  }
  out["message"] = updated_message(run.altered, requested);
  return Reply::ok(out);
}

Reply ledger_bulk_edit_reply(Call& call, const LedgerBulkRequest& request) {
  BridgeState& state = call.state();
  const books::LedgerBulkEdit& edit = request.edit;
  if (std::none_of(edit.names.begin(), edit.names.end(), [](const auto& n) { return !util::trim(n).empty(); }))
    return Reply::failure(400, "Nothing selected.");

  books::LedgerBulkRun run;
  std::string company;
  const std::optional<Reply> refused = call.holding_busy([&]() -> std::optional<Reply> {
    std::optional<Target> target = reachable_target(state);
    if (!target) return not_reachable();
    company = target->company;
    std::vector<tally::LedgerEntry> ledgers;
    try {
      // Fresh: a cached list that lacks a ledger or holds its old group would move it.
      tally::Outcome<std::vector<tally::LedgerEntry>> read = state.lists().ledgers(target->client, true);
      if (!read.answered()) return Reply::failure(502, tally::no_answer_text(read));
      ledgers = std::move(read).answer();
    } catch (const tally::TallyError& error) {
      return Reply::failure(502, error.what());
    }
    run = books::edit_ledgers(target->client, ledgers, edit);
    return std::nullopt;
  });
  if (refused) return *refused;
  int records = 0;
  if (!run.renamed.empty()) {
    const auto patches = books::rename_patches(state.store().vouchers(company), run.renamed);
    if (!patches.empty()) records = state.store().update_vouchers(company, patches).changed;
  }
  state.lists().invalidate_ledgers();
  state.recon_cache_stale();

  Json failed = Json::array();
  for (const auto& f : run.failed) failed.push_back(Json{{"name", f.name}, {"error", f.error}});
  return Reply::ok(Json{{"updated", run.updated},
                        {"failed", failed},
                        {"recordsUpdated", records},
                        {"message", of_all("Updated ", run.updated, run.requested, "ledger", "ledgers", ".")}});
}

}  // namespace ov::bridge
