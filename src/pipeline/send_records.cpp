#include "pipeline/send_records.h"

#include <cmath>
#include <cstdio>

#include "pipeline/dedupe.h"
#include "pipeline/dedupe_context.h"
#include "pipeline/local_time.h"
#include "pipeline/text_fold.h"
#include "platform/random.h"

namespace ov::pipeline {
namespace {

double round2(double amount) { return std::round(amount * 100.0) / 100.0; }

std::string hex_of(const std::string& bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 0x0f];
  }
  return out;
}

// The voucher record of a parked record: every field but the fingerprint, then importedAt.
Json voucher_record_of(const Json& parked, const std::string& when) {
  Json record = Json::object();
  for (const auto& [key, value] : parked.items())
    if (key != "fingerprint" && key != "importedAt") record[key] = value;
  record["importedAt"] = when;
  return record;
}

}  // namespace

std::string remote_id_stamp() {
  const LocalTime t = local_time();
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
  return text;
}

std::string make_remote_id(std::string_view stamp, int position) {
  return "OVC-" + std::string(stamp) + "-" + hex_of(platform::random_bytes(4)) + "-" + std::to_string(position);
}

void stamp_remote_ids(std::vector<voucher::Transaction>& rows) {
  const std::string stamp = remote_id_stamp();
  int position = 0;
  for (auto& row : rows) row.remote_id = make_remote_id(stamp, ++position);
}

Json book_row(const voucher::Transaction& row, std::string_view bank_ledger, std::string_view account_holder) {
  const bool is_debit = row.is_debit.value_or(false);
  std::string voucher_type = row.voucher_type;
  if (trim_spaces(voucher_type).empty()) voucher_type = is_debit ? "Payment" : "Receipt";
  Json record = Json::object();
  record["remoteId"] = row.remote_id;
  record["date"] = row.date.value_or("");
  record["narration"] = row.narration;
  record["amount"] = round2(row.amount);
  record["isDebit"] = is_debit;
  record["ledger"] = row.ledger;
  record["voucherType"] = voucher_type;
  record["bankLedger"] = std::string(bank_ledger);
  record["accountHolder"] = std::string(account_holder);
  record["fingerprint"] = fingerprint(row_key(row));
  return record;
}

std::string recorded_time_text() {
  const LocalTime t = local_time();
  char text[32];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d %02d:%02d", t.day, t.month, t.year, t.hour, t.minute);
  return text;
}

void book_record(app::Store& store, const std::string& company, const std::vector<Json>& records) {
  if (records.empty()) return;
  const std::string when = recorded_time_text();

  std::vector<std::string> fingerprints;
  fingerprints.reserve(records.size());
  for (const auto& record : records)
    if (auto fingerprint = app::record_text(record, "fingerprint"); !fingerprint.empty())
      fingerprints.push_back(std::move(fingerprint));

  std::vector<Json> voucher_records;
  voucher_records.reserve(records.size());
  for (const auto& record : records)
    if (record.is_object()) voucher_records.push_back(voucher_record_of(record, when));
  // One save for both, and a voucher already recorded under its remote id is one voucher in
  // TallyPrime, not two.
  store.record_sent(company, fingerprints, when, voucher_records);
}

}  // namespace ov::pipeline
