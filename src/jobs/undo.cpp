#include "jobs/undo.h"

#include <algorithm>

namespace ov::jobs {
namespace {

// The company's voucher records of one import, as the books library reads them.
std::vector<books::BookVoucher> records_of_import(app::Store& store, const std::string& company,
                                                  const std::string& stamp) {
  std::vector<books::BookVoucher> records;
  for (const app::VoucherRecord& record : store.vouchers(company)) {
    books::BookVoucher v = books::book_voucher(record);
    if (books::import_stamp(v.remote_id) == stamp) records.push_back(std::move(v));
  }
  return records;
}

// The records and statement fingerprints of the vouchers no longer in TallyPrime go, in one
// save. They are forgotten in memory even when the save fails; the next save writes that.
app::SaveStatus forget_gone(app::Store& store, const std::string& company,
                            const std::vector<books::UndoneVoucher>& vouchers) {
  std::vector<std::string> ids, fingerprints;
  for (const books::UndoneVoucher& u : vouchers) {
    if (!u.gone) continue;
    ids.push_back(u.voucher.remote_id);
    fingerprints.push_back(u.voucher.fingerprint);
  }
  if (ids.empty()) return {};
  return store.forget_sent(company, ids, fingerprints);
}

}  // namespace

size_t UndoOutcome::gone() const {
  return static_cast<size_t>(std::count_if(vouchers.begin(), vouchers.end(), [](const auto& u) { return u.gone; }));
}

UndoOutcome undo_import(const UndoContext& context, const UndoInput& input) {
  UndoOutcome outcome;
  const std::vector<books::BookVoucher> records = records_of_import(context.store, context.company, input.stamp);
  if (records.empty()) return outcome;
  outcome.end = UndoEnd::ran;
  books::UndoRun run = books::undo_import(context.client, records, input.dry_run);
  outcome.vouchers = std::move(run.vouchers);
  outcome.gateway_error = std::move(run.gateway_error);
  if (!input.dry_run) outcome.saved = forget_gone(context.store, context.company, outcome.vouchers);
  return outcome;
}

}  // namespace ov::jobs
