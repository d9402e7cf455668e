#include "pipeline/records_check.h"

#include <cmath>
#include <unordered_set>

#include "pipeline/dedupe.h"
#include "pipeline/dedupe_context.h"
#include "pipeline/progress.h"
#include "pipeline/send.h"
#include "pipeline/send_records.h"

namespace ov::pipeline {
namespace {

using diagnosis::Issue;
using diagnosis::issue;

// Every date a voucher of the connector's can carry: a statement's rows may be of any year the
// books hold.
constexpr const char* BOOKS_FIRST_DAY = "19000101";
constexpr const char* BOOKS_LAST_DAY = "20991231";

bool is_stamped_since(const std::string& remote_id, const std::string& since) {
  const std::optional<std::string> stamp = remote_id_stamp_of(remote_id);
  return stamp && *stamp >= since;
}

// DD-MM-YYYY HH:MM of a remote-id stamp; "the first" when there is none.
std::string since_text(const std::string& since) {
  if (since.size() < 12) return "its first import";
  return since.substr(6, 2) + "-" + since.substr(4, 2) + "-" + since.substr(0, 4) + " " + since.substr(8, 2) + ":" +
         since.substr(10, 2);
}

}  // namespace

std::optional<app::ParkedRecord> record_from_books(const tally::ExportedVoucher& voucher) {
  app::ParkedRecord record;
  record.remote_id = voucher.remote_id();
  record.date = voucher.date();
  if (record.remote_id.empty() || record.date.empty()) return std::nullopt;
  record.narration = voucher.narration();
  record.voucher_type = voucher.voucher_type();
  if (record.voucher_type.empty()) record.voucher_type = voucher.type_attribute();
  record.bank_ledger = voucher.party_ledger();
  double largest = 0, bank = -1;
  for (const tally::ExportedVoucher::LedgerLine& line : voucher.ledger_lines()) {
    const double value = std::fabs(line.amount.value_or(0));
    largest = std::max(largest, value);
    if (!record.bank_ledger.empty() && line.ledger == record.bank_ledger) {
      bank = value;
      // The bank line is credited (not deemed positive) when money left the account.
      record.is_debit = line.deemed_positive == false;
    } else if (record.ledger.empty()) {
      record.ledger = line.ledger;
    }
  }
  record.amount = std::round((bank >= 0 ? bank : largest) * 100.0) / 100.0;
  record.fingerprint = fingerprint(make_key(record.date, record.amount, record.narration));
  return record;
}

std::vector<Issue> check_records_in_books(tally::TallyClient& client, app::Store& store, const std::string& company,
                                          const util::Clock& clock, ProgressRecord* progress) {
  const std::optional<std::string> since = store.unverified_since(company);
  if (!since) return {};
  report(progress, STAGE_SETTLING);
  std::optional<tally::Outcome<tally::RegisterReading>> read;
  try {
    read = client.register_vouchers(BOOKS_FIRST_DAY, BOOKS_LAST_DAY);
  } catch (const tally::TallyError& error) {
    return {issue("RECORDS_UNVERIFIED", {.detail = error.what()})};
  }
  // A refused or unreadable register is no list of what is in the books: the records stay
  // unverified, and nothing is sent, until TallyPrime answers.
  if (!read->answered()) return {issue("RECORDS_UNVERIFIED", {.detail = tally::tally_words(*read)})};
  const tally::RegisterReading& books = read->answer();
  std::unordered_set<std::string> known;
  for (const std::string& name : spellings_in_store(store, company))
    for (const app::VoucherRecord& record : store.vouchers(name)) known.insert(record.remote_id);
  std::vector<app::ParkedRecord> lacking;
  for (const tally::ExportedVoucher& voucher : books.vouchers()) {
    std::optional<app::ParkedRecord> record = record_from_books(voucher);
    if (!record || !is_stamped_since(record->remote_id, *since) || !known.insert(record->remote_id).second) continue;
    lacking.push_back(std::move(*record));
  }
  if (app::SaveStatus recorded = store.record_sent(company, lacking, recorded_time_text(clock), {}); !recorded)
    return {store_not_saving(recorded)};
  if (app::SaveStatus checked = store.records_checked(company, lacking.size()); !checked)
    return {store_not_saving(checked)};
  return {issue("RECORDS_REBUILT", {.params = {{"since", since_text(*since)}, {"count", lacking.size()}}})};
}

}  // namespace ov::pipeline
