#include "pipeline/send_records.h"

#include <cmath>
#include <cstdio>

#include "pipeline/dedupe.h"
#include "pipeline/dedupe_context.h"
#include "pipeline/local_time.h"
#include "pipeline/text_fold.h"
#include "platform/random.h"
#include "tally/xml_escape.h"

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

app::ParkedRecord book_row(const voucher::Transaction& row, std::string_view bank_ledger,
                           std::string_view account_holder) {
  app::ParkedRecord record;
  record.remote_id = row.remote_id;
  record.date = row.date.value_or("");
  record.narration = tally::clean_text(row.narration);  // as the voucher carries it
  record.amount = round2(row.amount);
  record.is_debit = row.is_debit.value_or(false);
  record.ledger = row.ledger;
  record.voucher_type = row.voucher_type;
  if (trim_spaces(record.voucher_type).empty()) record.voucher_type = record.is_debit ? "Payment" : "Receipt";
  record.bank_ledger = bank_ledger;
  record.account_holder = account_holder;
  record.fingerprint = fingerprint(row_key(row));
  return record;
}

std::string recorded_time_text() {
  const LocalTime t = local_time();
  char text[32];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d %02d:%02d", t.day, t.month, t.year, t.hour, t.minute);
  return text;
}

}  // namespace ov::pipeline
