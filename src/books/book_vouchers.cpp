#include "books/book_vouchers.h"

#include <cctype>
#include <unordered_set>

#include "pipeline/dedupe.h"
#include "pipeline/dedupe_context.h"
#include "pipeline/send_records.h"
#include "tally/tally_client.h"
#include "util/text.h"

namespace ov::books {
namespace {

std::string lower(std::string_view text) { return util::to_lower_ascii(util::trim(text)); }

VoucherChange change_of(const BookVoucher& v) {
  VoucherChange change;
  change.remote_id = v.remote_id;
  change.date = v.date;
  change.recorded = recorded_shape(v);
  return change;
}

}  // namespace

BookVoucher book_voucher(const app::VoucherRecord& r) {
  BookVoucher v{r.remote_id, r.date,        r.narration,   r.amount,        r.is_debit,
                r.ledger,    r.voucher_type, r.bank_ledger, r.account_holder, r.fingerprint};
  if (v.fingerprint.empty()) v.fingerprint = pipeline::fingerprint(pipeline::make_key(v.date, v.amount, v.narration));
  return v;
}

RecordedShape recorded_shape(const BookVoucher& v) {
  return RecordedShape{v.date, v.amount, v.is_debit, v.bank_ledger, v.ledger};
}

std::string import_stamp(std::string_view remote_id) {
  const std::optional<std::string> stamp = pipeline::remote_id_stamp_of(remote_id);
  return stamp ? "OVC-" + *stamp : "";
}

VoucherBulkRun edit_book_vouchers(tally::TallyClient& client, const std::vector<BookVoucher>& chosen,
                                  const VoucherBulkEdit& edit) {
  std::vector<VoucherChange> changes;
  for (const BookVoucher& v : chosen) {
    VoucherChange change = change_of(v);
    change.bank_lines = {v.bank_ledger};
    change.narration = edit.narration;
    if (!edit.narration && edit.find_text) {
      change.find_text = edit.find_text;
      change.replace_text = edit.replace_text;
    }
    change.voucher_type = edit.voucher_type;
    if (edit.ledger) {
      change.ledger = edit.ledger;
      change.ledger_bank = v.bank_ledger;
    }
    if (edit.date && *edit.date != v.date) change.new_date = edit.date;
    changes.push_back(std::move(change));
  }
  const ChangeRun done = apply_changes(client, changes);

  VoucherBulkRun run;
  run.copies_left = done.copies_left;
  run.errors = done.errors;
  run.line_errors = done.line_errors;
  run.gateway_error = done.gateway_error;
  for (size_t i = 0; i < chosen.size(); ++i) {
    const ChangeOutcome& outcome = done.outcomes[i];
    run.results.push_back({chosen[i].remote_id, outcome.ok, outcome.error});
    if (!outcome.ok) continue;
    ++run.altered;
    app::VoucherPatch patch;
    patch.date = outcome.date;
    if (changes[i].narration || changes[i].find_text) patch.narration = outcome.narration;
    patch.ledger = edit.ledger;
    patch.voucher_type = edit.voucher_type;
    // The statement row's fingerprint follows from the date and narration it was sent with;
    // once they change, the record keeps it so an undo can still forget it.
    if (patch.narration || outcome.date != chosen[i].date) patch.fingerprint = chosen[i].fingerprint;
    run.patches[chosen[i].remote_id] = std::move(patch);
  }
  return run;
}

std::map<std::string, app::VoucherPatch> rename_patches(const std::vector<app::VoucherRecord>& records,
                                                        const std::map<std::string, std::string>& renamed) {
  std::map<std::string, std::string> by_lower;
  for (const auto& [old_name, new_name] : renamed) by_lower[lower(old_name)] = new_name;
  std::map<std::string, app::VoucherPatch> patches;
  for (const app::VoucherRecord& record : records) {
    app::VoucherPatch patch;
    for (const auto& [field, value] : {std::pair{&patch.ledger, &record.ledger}, std::pair{&patch.bank_ledger, &record.bank_ledger}}) {
      auto it = by_lower.find(lower(*value));
      if (it != by_lower.end()) *field = it->second;
    }
    if (!patch.empty()) patches[record.remote_id] = std::move(patch);
  }
  return patches;
}

UndoRun undo_import(tally::TallyClient& client, const std::vector<BookVoucher>& records, bool dry_run) {
  std::vector<VoucherChange> changes;
  for (const BookVoucher& v : records) {
    VoucherChange change = change_of(v);
    change.remove = true;
    changes.push_back(std::move(change));
  }
  const ChangeRun done = apply_changes(client, changes, dry_run);
  UndoRun run;
  run.gateway_error = done.gateway_error;
  bool any_missing = false;
  for (size_t i = 0; i < records.size(); ++i) {
    const ChangeOutcome& outcome = done.outcomes[i];
    run.vouchers.push_back({records[i], outcome.ok, outcome.error});
    any_missing = any_missing || outcome.not_found;
  }
  if (!any_missing || done.gateway_error) return run;

  // Not on its date: either gone, or moved to another date in TallyPrime. Only a look at the
  // whole books tells which, and only a voucher found nowhere counts as gone.
  try {
    const tally::Outcome<tally::RemoteIdCounts> read = client.remote_ids_between("20000101", "20991231");
    // Without an answer nothing counts as gone: the records stay, to be undone again.
    if (!read.answered()) {
      run.gateway_error = tally::no_answer_text(read);
      return run;
    }
    const tally::RemoteIdCounts& everywhere = read.answer();
    for (size_t i = 0; i < records.size(); ++i) {
      if (!done.outcomes[i].not_found) continue;
      UndoneVoucher& u = run.vouchers[i];
      if (everywhere.count(u.voucher.remote_id)) {
        u.error = "This voucher was moved to another date in TallyPrime since the connector sent it, so it was left "
                  "alone.";
      } else {
        u.gone = true;
        u.error.clear();
      }
    }
  } catch (const tally::TallyError& error) {
    run.gateway_error = error.what();
  }
  return run;
}

}  // namespace ov::books
