#include "pipeline/send_records.h"

#include <cstdio>

#include "pipeline/dedupe.h"
#include "pipeline/dedupe_context.h"
#include "pipeline/text_fold.h"
#include "platform/local_clock.h"
#include "platform/random.h"
#include "tally/xml_escape.h"
#include "util/base64.h"
#include "util/money.h"
#include "util/text.h"
#include "util/thread_annotations.h"

namespace ov::pipeline {
namespace {

util::Mutex stamp_mutex;
std::string last_stamp GUARDED_BY(stamp_mutex);  // the last import stamp given

}  // namespace

std::string remote_id_stamp(const util::Clock& clock) {
  return util::time_text(platform::local_time(clock.wall_time()), "%Y%m%d%H%M%S");
}

std::string make_remote_id(std::string_view stamp, int position) {
  return "OVC-" + std::string(stamp) + "-" + util::hex_encode(platform::random_bytes(4)) + "-" + std::to_string(position);
}

std::optional<std::string> remote_id_stamp_of(std::string_view remote_id) {
  static constexpr std::string_view kPrefix = "OVC-";
  constexpr size_t kDigits = 14;
  if (!remote_id.starts_with(kPrefix) || remote_id.size() <= kPrefix.size() + kDigits ||
      remote_id[kPrefix.size() + kDigits] != '-')
    return std::nullopt;
  const std::string_view digits = remote_id.substr(kPrefix.size(), kDigits);
  for (char c : digits)
    if (c < '0' || c > '9') return std::nullopt;
  return std::string(digits);
}

// The fourteen-digit stamp one second after `stamp`.
std::string next_second(const std::string& stamp) {
  int y, mo, d, h, mi, sec;
  if (std::sscanf(stamp.c_str(), "%4d%2d%2d%2d%2d%2d", &y, &mo, &d, &h, &mi, &sec) != 6) return stamp;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  const int month_days = kDays[(mo - 1) % 12] + (mo == 2 && leap ? 1 : 0);
  if (++sec == 60 && (sec = 0, ++mi == 60) && (mi = 0, ++h == 24) && (h = 0, ++d > month_days) &&
      (d = 1, ++mo == 13))
    mo = 1, ++y;
  return util::time_text({y, mo, d, h, mi, sec, 0}, "%Y%m%d%H%M%S");
}

// A stamp later than any this process gave before: the stamp names one import (its vouchers
// are found, listed and undone by it), so two imports within one second must not share it;
// the second takes the next second.
std::string fresh_import_stamp(const util::Clock& clock) {
  util::MutexLock lock(stamp_mutex);
  std::string stamp = remote_id_stamp(clock);
  if (stamp <= last_stamp) stamp = next_second(last_stamp);
  last_stamp = stamp;
  return stamp;
}

void stamp_remote_ids(std::vector<voucher::Transaction>& rows, const util::Clock& clock) {
  const std::string stamp = fresh_import_stamp(clock);
  int position = 0;
  for (auto& row : rows) row.remote_id = make_remote_id(stamp, ++position);
}

app::ParkedRecord book_row(const voucher::Transaction& row, std::string_view bank_ledger,
                           std::string_view account_holder) {
  app::ParkedRecord record;
  record.remote_id = row.remote_id;
  record.date = row.date.value_or("");
  record.narration = tally::clean_text(row.narration);  // as the voucher carries it
  record.amount = util::round_paise(row.amount);
  record.is_debit = row.is_debit.value_or(false);
  record.ledger = row.ledger;
  record.voucher_type = row.voucher_type;
  if (util::trim_spaces(record.voucher_type).empty()) record.voucher_type = record.is_debit ? "Payment" : "Receipt";
  record.bank_ledger = bank_ledger;
  record.account_holder = account_holder;
  record.fingerprint = fingerprint(row_key(row));
  return record;
}

std::string recorded_time_text(const util::Clock& clock) {
  return util::time_text(platform::local_time(clock.wall_time()), "%d-%m-%Y %H:%M");
}

}  // namespace ov::pipeline
