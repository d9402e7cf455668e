/*
 * Turns raw statement data into typed rows and finds the balance at the close of a day. The
 * normalizer supplies date, narration, amount and direction, while the value date, reference and
 * running balance are read from the raw row. Rows that are not valid are kept, but without a
 * fingerprint, so valid must be tested before amount or direction is used. newest_first is worked
 * out while reading, and closing_balance needs it to order rows of one day.
 */
#include "books/statement_rows.h"

#include <array>
#include <string_view>

#include "pipeline/dedupe.h"
#include "pipeline/dedupe_context.h"
#include "util/text.h"
#include "voucher/field_parsing.h"
#include "voucher/normalize.h"

namespace ov::books {
namespace {

constexpr std::string_view kValueDateKeywords[] = {"value dt", "value date", "val dt", "value"};
constexpr std::string_view kReferenceKeywords[] = {"chq", "cheque", "check", "instrument", "ref", "utr"};

// The cell of `column` (-1: none), null when the row has no such cell.
const Json& cell_at(const Json& row, int column) {
  // Static, because the caller gets a reference that must outlive the call.
  static const Json kMissing;
  if (column < 0 || !row.is_array() || size_t(column) >= row.size()) return kMissing;
  return row[size_t(column)];
}

std::vector<std::string> lower_headers_of(const Json& smart_data) {
  std::vector<std::string> headers;
  if (!smart_data.is_object() || !smart_data.contains("headers") || !smart_data["headers"].is_array()) return headers;
  // Each header gives one entry, even a blank one, so that a position in this list is a column
  // number.
  for (const Json& h : smart_data["headers"]) headers.push_back(util::to_lower_ascii(voucher::cell_text(h)));
  return headers;
}

// The columns the normalizer's own fields hold, so the extra ones never take them.
std::vector<bool> taken_columns(const voucher::StatementColumns& c, size_t count) {
  std::vector<bool> taken(count, false);
  for (int column : {c.date, c.narration, c.debit, c.credit, c.balance})
    if (column >= 0 && size_t(column) < count) taken[size_t(column)] = true;
  return taken;
}

std::string calendar_date(const Json& cell) {
  const std::optional<std::string> date = voucher::parse_date(voucher::cell_text(cell));
  // A cell that does not parse, or whose date fails the calendar check, gives "" rather than an
  // error.
  return date && voucher::is_calendar_date(*date) ? *date : "";
}

}  // namespace

Statement read_statement(const Json& smart_data) {
  const std::vector<voucher::Transaction> transactions = voucher::normalize_transactions(smart_data);
  const std::vector<std::string> headers = lower_headers_of(smart_data);
  const voucher::StatementColumns columns = voucher::resolve_columns(headers);
  std::vector<bool> taken = taken_columns(columns, headers.size());
  const int value_column = voucher::match_index(headers, kValueDateKeywords, taken).value_or(-1);
  // Marked before the next search, so that one column does not serve as both value date and
  // reference.
  if (value_column >= 0) taken[size_t(value_column)] = true;
  const int reference_column = voucher::match_index(headers, kReferenceKeywords, taken).value_or(-1);

  static const Json kNoRows = Json::array();
  const Json& rows = smart_data.is_object() && smart_data.contains("rows") && smart_data["rows"].is_array()
                         ? smart_data["rows"]
                         : kNoRows;
  Statement statement;
  std::vector<std::string> top_dates;
  for (const voucher::Transaction& t : transactions) {
    // index is the position among the raw rows, which joins a normalized row to its own cells.
    const Json& row = rows[size_t(t.index)];
    StatementRow r;
    r.index = t.index;
    // An amount of unknown direction is not enough for a valid row. is_debit then reads false
    // below, which says nothing about the row.
    r.valid = t.valid && t.is_debit.has_value();
    r.date = t.date.value_or("");
    r.value_date = calendar_date(cell_at(row, value_column));
    r.narration = std::string(util::trim(t.narration));
    r.reference = std::string(util::trim(voucher::cell_text(cell_at(row, reference_column))));
    r.amount = t.amount;
    r.is_debit = t.is_debit.value_or(false);
    r.balance = voucher::running_balance(cell_at(row, columns.balance));
    if (r.valid) r.fingerprint = pipeline::fingerprint(pipeline::row_key(t));
    // The listing order is judged from the first 12 dated rows, valid or not.
    if (!r.date.empty() && top_dates.size() < 12) top_dates.push_back(r.date);
    statement.rows.push_back(std::move(r));
  }
  statement.newest_first = voucher::is_descending(top_dates);
  return statement;
}

// With balances 80 and then 50 on one day, listed oldest first, the later row replaces the earlier
// and 50 is returned. Newest first puts 50 above 80, and the first one seen is kept. A day before
// any dated balance gives nullopt.
std::optional<double> closing_balance(const Statement& statement, const std::string& day) {
  const StatementRow* last = nullptr;
  for (const StatementRow& r : statement.rows) {
    if (r.date.empty() || r.date > day || !r.balance) continue;
    // Of rows on the same day, the later in time: lower down, or higher up when newest first.
    if (!last || r.date > last->date || (r.date == last->date && !statement.newest_first)) last = &r;
  }
  return last ? last->balance : std::nullopt;
}

}  // namespace ov::books
