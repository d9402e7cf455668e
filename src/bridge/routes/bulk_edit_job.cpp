#include "bridge/routes/bulk_edit_job.h"

#include <algorithm>
#include <map>

#include "app/store.h"
#include "books/book_vouchers.h"
#include "books/dates.h"
#include "books/ledger_edits.h"
#include "bridge/bridge_state.h"
#include "bridge/routes/master_replies.h"
#include "bridge/routes/route_helpers.h"
#include "tally/tally_client.h"
#include "util/text.h"

namespace ov::bridge {
namespace {

constexpr size_t kMaxListed = 1000;
constexpr const char* kNewLedgerGroup = "Indirect Expenses";

std::string lower(std::string_view text) { return util::to_lower_ascii(util::trim(text)); }

std::string counted(const char* before, int n, const char* middle, size_t of, const char* after) {
  return before + std::to_string(n) + middle + std::to_string(of) + after;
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

Json results_json(const std::vector<books::VoucherResult>& results) {
  Json out = Json::array();
  for (const auto& r : results) {
    Json j{{"remoteId", r.remote_id}, {"ok", r.ok}};
    if (!r.ok) j["error"] = r.error;
    out.push_back(std::move(j));
  }
  return out;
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

Json voucher_json(const books::BookVoucher& v) {
  return Json{{"remoteId", v.remote_id}, {"date", v.date}, {"dateDisplay", books::display_date(v.date)},
              {"narration", v.narration}, {"amount", v.amount}, {"isDebit", v.is_debit}, {"ledger", v.ledger},
              {"voucherType", v.voucher_type}, {"bankLedger", v.bank_ledger}};
}

// Creates the ledger when TallyPrime does not have it in any letter case. A refusal or a
// gateway failure is the answer to give instead of going on.
std::optional<Reply> ensure_ledger(BridgeState& state, tally::TallyClient& client, const std::string& name) {
  try {
    const tally::Outcome<std::vector<tally::LedgerEntry>> read = state.lists().ledgers(client, true);
    // A list TallyPrime did not give cannot say the ledger is missing.
    if (!read.answered()) return Reply::failure(502, tally::no_answer_text(read));
    const std::vector<tally::LedgerEntry>& ledgers = read.answer();
    if (std::any_of(ledgers.begin(), ledgers.end(), [&](const auto& l) { return lower(l.name) == lower(name); }))
      return std::nullopt;
    const tally::MasterResult created = client.create_ledger(name, kNewLedgerGroup);
    state.lists().invalidate_ledgers();
    if (!master_accepted(created))
      return Reply::failure(502, refusal_text(created, "Tally did not create the ledger " + name + "."));
  } catch (const tally::TallyError& error) {
    return Reply::failure(502, error.what());
  }
  return std::nullopt;
}

}  // namespace

Reply my_vouchers_reply(Call& call) {
  BridgeState& state = call.state();
  const std::string company = state.books_company(state.tally_status());
  const std::vector<app::VoucherRecord> records = state.store().vouchers(company);
  std::vector<books::BookVoucher> book;
  for (const app::VoucherRecord& record : records) book.push_back(books::book_voucher(record));
  std::stable_sort(book.begin(), book.end(), [](const auto& a, const auto& b) { return a.date > b.date; });
  Json vouchers = Json::array();
  for (size_t i = 0; i < book.size() && i < kMaxListed; ++i) vouchers.push_back(voucher_json(book[i]));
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
  size_t requested = 0;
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
    requested = chosen.size();
    if (request.edit.ledger)
      if (auto refused = ensure_ledger(state, target->client, *request.edit.ledger)) return *refused;
    run = books::edit_book_vouchers(target->client, chosen, request.edit);
    return std::nullopt;
  });
  if (refused) return *refused;
  app::SaveStatus saved;
  if (!run.patches.empty()) saved = state.store().update_vouchers(company, run.patches).saved;
  state.recon_cache_stale();

  Json out{{"altered", run.altered}, {"requested", requested}, {"errors", run.errors},
           {"lineErrors", run.line_errors}, {"results", results_json(run.results)}};
  if (!saved) out["storeError"] = saved.error();
  if (run.copies_left > 0) {
    out["created"] = run.copies_left;
    return Reply::failure(500,
                          "Tally created " + std::to_string(run.copies_left) +
                              " duplicate voucher(s) instead of editing. Check them in Tally before retrying.",
                          out);
  }
  if (run.altered == 0) {
    std::string error = run.gateway_error.value_or("");
    if (error.empty() && !run.line_errors.empty()) error = run.line_errors.front();
    for (const auto& r : run.results)
      if (error.empty() && !r.error.empty()) error = r.error;
    return Reply::failure(502, error.empty() ? "Tally did not apply the changes." : error, out);
  }
  out["message"] = counted("Updated ", run.altered, " of ", requested, " voucher(s) in Tally.");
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
                        {"message", counted("Updated ", run.updated, " of ", run.requested, " ledger(s).")}});
}

Reply import_undo_reply(Call& call, const UndoRequest& request) {
  BridgeState& state = call.state();
  const std::string& stamp = request.stamp;
  const bool dry_run = request.dry_run;
  if (books::import_stamp(stamp + "-") != stamp) return Reply::failure(400, "Choose an import to undo.");

  books::UndoRun run;
  std::string company;
  const std::optional<Reply> refused = call.holding_busy([&]() -> std::optional<Reply> {
    std::optional<Target> target = reachable_target(state);
    if (!target) return not_reachable();
    company = target->company;
    std::vector<books::BookVoucher> records;
    for (books::BookVoucher& v : book_of(state, company))
      if (books::import_stamp(v.remote_id) == stamp) records.push_back(std::move(v));
    if (records.empty()) return Reply::failure(404, "That import is not in this connector's book.");
    run = books::undo_import(target->client, records, dry_run);
    return std::nullopt;
  });
  if (refused) return *refused;

  std::vector<std::string> gone_ids, fingerprints;
  Json gone = Json::array(), left = Json::array();
  for (const auto& u : run.vouchers) {
    Json v = voucher_json(u.voucher);
    if (u.gone) {
      gone_ids.push_back(u.voucher.remote_id);
      fingerprints.push_back(u.voucher.fingerprint);
      gone.push_back(std::move(v));
    } else {
      v["error"] = u.error;
      left.push_back(std::move(v));
    }
  }
  app::SaveStatus saved;
  if (!dry_run) {
    if (!gone_ids.empty()) saved = state.store().forget_sent(company, gone_ids, fingerprints);
    state.recon_cache_stale();
  }
  const size_t total = run.vouchers.size();
  Json out{{"dryRun", dry_run}, {"stamp", stamp}, {dry_run ? "wouldDelete" : "deleted", gone}, {"left", left}};
  // The records are forgotten in memory either way; the next save that succeeds writes that.
  if (!saved) out["storeError"] = saved.error();
  if (gone_ids.empty() && run.gateway_error) return Reply::failure(502, *run.gateway_error, out);
  out["message"] = dry_run ? counted("Would delete ", static_cast<int>(gone_ids.size()), " of ", total,
                                     " voucher(s) from Tally.")
                           : counted("Deleted ", static_cast<int>(gone_ids.size()), " of ", total,
                                     " voucher(s) from Tally.");
  return Reply::ok(out);
}

}  // namespace ov::bridge
