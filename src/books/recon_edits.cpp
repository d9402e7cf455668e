#include "books/recon_edits.h"

#include <algorithm>
#include <cstdint>
#include <map>

#include "books/voucher_changes.h"
#include "util/text.h"

namespace ov::books {
namespace {

std::string trimmed(const std::string& text) { return std::string(util::trim(text)); }

bool given(const std::optional<std::string>& value) { return value && !util::trim(*value).empty(); }

// Lays one edit over the change of its voucher: a later edit's value for a field wins.
void merge_into(VoucherChange& change, const ReconEdit& edit) {
  const std::string bank = trimmed(edit.bank);
  change.bank_lines.push_back(bank);
  if (edit.bankers_date) {
    auto same_bank = std::find_if(change.bankers_dates.begin(), change.bankers_dates.end(),
                                  [&](const BankDate& d) { return d.bank == bank; });
    if (same_bank != change.bankers_dates.end()) {
      same_bank->target = trimmed(*edit.bankers_date);
    } else {
      change.bankers_dates.push_back({bank, trimmed(*edit.bankers_date)});
    }
  }
  if (edit.narration) change.narration = edit.narration;
  if (given(edit.voucher_type)) change.voucher_type = trimmed(*edit.voucher_type);
  if (given(edit.ledger)) {
    change.ledger = trimmed(*edit.ledger);
    change.ledger_bank = bank;
  }
}

}  // namespace

ReconRun alter_recon_rows(tally::TallyClient& client, const std::vector<ReconEdit>& edits) {
  ReconRun run;
  run.results.resize(edits.size());
  std::vector<VoucherChange> changes;
  std::vector<size_t> change_of(edits.size(), SIZE_MAX);
  std::map<std::string, size_t> by_remote_id;
  for (size_t i = 0; i < edits.size(); ++i) {
    const std::string rid = trimmed(edits[i].remote_id), date = trimmed(edits[i].date);
    auto [it, fresh] = by_remote_id.try_emplace(rid, changes.size());
    if (fresh) {
      VoucherChange change;
      change.remote_id = rid;
      change.date = date;
      changes.push_back(std::move(change));
    } else if (changes[it->second].date != date) {
      run.results[i].error = date.empty() ? "This row has no date." : "That voucher is no longer in Tally on this date.";
      continue;
    }
    merge_into(changes[it->second], edits[i]);
    change_of[i] = it->second;
  }
  const ChangeRun done = apply_changes(client, changes);
  run.gateway_error = done.gateway_error;
  for (size_t i = 0; i < edits.size(); ++i) {
    if (change_of[i] == SIZE_MAX) continue;
    const ChangeOutcome& outcome = done.outcomes[change_of[i]];
    auto before = outcome.bankers_dates_before.find(trimmed(edits[i].bank));
    run.results[i] = {outcome.ok, outcome.error, outcome.posted, outcome.copies_removed, outcome.lines_after,
                      before == outcome.bankers_dates_before.end() ? "" : before->second};
  }
  return run;
}

EditResult alter_recon_row(tally::TallyClient& client, const ReconEdit& edit) {
  return alter_recon_rows(client, {edit}).results.front();
}

}  // namespace ov::books
