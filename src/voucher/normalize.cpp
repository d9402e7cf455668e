#include "voucher/normalize.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "util/money.h"
#include "util/text.h"
#include "voucher/field_parsing.h"

namespace ov::voucher {
namespace {

constexpr std::string_view kDateKeywords[] = {"date"};
constexpr std::string_view kNarrationKeywords[] = {"narration", "description", "particulars", "remarks", "details"};
constexpr std::string_view kDebitKeywords[] = {"debit", "withdrawal", "withdraw", "dr"};
constexpr std::string_view kCreditKeywords[] = {"credit", "deposit", "cr"};
constexpr std::string_view kBalanceKeywords[] = {"balance", "bal"};
constexpr std::string_view kReferenceKeywords[] = {"cheque", "chq", "chqno", "ref", "reference", "instrument", "utr"};

// The fields in the order they are resolved, each with its keywords and default column.
struct FieldRule {
  int StatementColumns::*column;
  std::span<const std::string_view> keywords;
  int default_column;
};

const std::array<FieldRule, 5> kFieldRules = {{
    {&StatementColumns::date, kDateKeywords, 0},
    {&StatementColumns::narration, kNarrationKeywords, 1},
    {&StatementColumns::debit, kDebitKeywords, 2},
    {&StatementColumns::credit, kCreditKeywords, 3},
    {&StatementColumns::balance, kBalanceKeywords, 4},
}};

constexpr std::size_t kOrderSampleDates = 12;

bool is_word_char(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

bool has_word(std::string_view header, std::string_view word) {
  for (std::size_t i = 0; i < header.size();) {
    if (!is_word_char(header[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < header.size() && is_word_char(header[end])) ++end;
    if (header.substr(i, end - i) == word) return true;
    i = end;
  }
  return false;
}

// Score of `header` for a field: the first of its keywords that matches decides; 0 for none.
int header_score(std::string_view header, std::span<const std::string_view> keywords) {
  for (std::string_view keyword : keywords) {
    const bool matches =
        keyword.size() <= 3 ? has_word(header, keyword) : header.find(keyword) != std::string_view::npos;
    if (matches) return int(keyword.size()) + (util::trim_spaces(header) == keyword ? 10 : 0);
  }
  return 0;
}

// The shortest decimal text that reads back as `d`, laid out as Python prints floats: fixed
// notation with at least one decimal for exponents -4 to 15, scientific otherwise.
std::string float_text(double d) {
  if (std::isnan(d)) return "nan";
  if (std::isinf(d)) return d < 0 ? "-inf" : "inf";
  char buf[64];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
  if (ec != std::errc()) return "0.0";
  const std::string_view sci(buf, std::size_t(end - buf));
  const std::size_t e_pos = sci.find('e');
  const bool negative = sci.front() == '-';
  std::string digits;
  for (char c : sci.substr(negative ? 1 : 0, e_pos - (negative ? 1 : 0)))
    if (c != '.') digits += c;
  const int exponent = std::atoi(std::string(sci.substr(e_pos + 1)).c_str());

  std::string out = negative ? "-" : "";
  if (exponent >= -4 && exponent < 16) {
    if (exponent >= 0) {
      const std::size_t int_len = std::size_t(exponent) + 1;
      if (digits.size() < int_len) digits.append(int_len - digits.size(), '0');
      out += digits.substr(0, int_len);
      out += '.';
      out += digits.size() > int_len ? digits.substr(int_len) : "0";
    } else {
      out += "0.";
      out.append(std::size_t(-exponent - 1), '0');
      out += digits;
    }
    return out;
  }
  out += digits[0];
  if (digits.size() > 1) out += "." + digits.substr(1);
  out += exponent < 0 ? "e-" : "e+";
  const int magnitude = std::abs(exponent);
  if (magnitude < 10) out += '0';
  out += std::to_string(magnitude);
  return out;
}

const ov::Json& cell_at(const ov::Json& row, int column) {
  static const ov::Json kMissing;
  if (column < 0 || !row.is_array() || std::size_t(column) >= row.size()) return kMissing;
  return row[std::size_t(column)];
}

enum class Marker { None, MoneyIn, MoneyOut };

// The Dr/Cr marker a statement cell carries, in the letter cases banks print it.
Marker marker_of(std::string_view text) {
  const bool credit = text.find("Cr") != std::string_view::npos || text.find("CR") != std::string_view::npos;
  const bool debit = text.find("Dr") != std::string_view::npos || text.find("DR") != std::string_view::npos;
  if (credit == debit) return Marker::None;
  return credit ? Marker::MoneyIn : Marker::MoneyOut;
}

// A running balance as the statement prints it: none for a blank cell; negative when written
// with a minus sign or marked Dr, as for an overdrawn or cash-credit account.
std::optional<double> balance_of(std::string_view text) {
  const std::string_view trimmed = util::trim_spaces(text);
  if (trimmed.empty()) return std::nullopt;
  const double amount = parse_amount(trimmed);
  const bool overdrawn = trimmed.front() == '-' || (trimmed.front() == '(' && trimmed.back() == ')') ||
                         marker_of(trimmed) == Marker::MoneyOut;
  return overdrawn ? -amount : amount;
}

// What one row's amount cells say before the running balance is consulted.
struct RowAmounts {
  double amount = 0.0;
  std::optional<bool> is_debit;
  std::optional<double> balance;
};

// A cell's text without copying when the cell already is text.
class CellView {
 public:
  explicit CellView(const ov::Json& cell) {
    if (cell.is_string())
      view_ = cell.get_ref<const std::string&>();
    else
      storage_ = cell_text(cell), view_ = storage_;
  }
  CellView(const CellView&) = delete;
  CellView& operator=(const CellView&) = delete;

  std::string_view view() const { return view_; }

 private:
  std::string storage_;  // the text of a cell that is not a string
  std::string_view view_;
};

RowAmounts read_amounts(const ov::Json& row, const StatementColumns& columns) {
  RowAmounts out;
  const CellView debit_cell(cell_at(row, columns.debit));
  const CellView credit_cell(cell_at(row, columns.credit));
  const std::string_view debit_text = debit_cell.view(), credit_text = credit_cell.view();
  out.balance = balance_of(CellView(cell_at(row, columns.balance)).view());
  // A row with both is a debit. A cell's own Dr/Cr marker beats the column it sits in, which
  // matters when one amount column carries both directions.
  if (const double debit = parse_amount(debit_text); debit > 0) {
    out.amount = debit;
    out.is_debit = marker_of(debit_text) != Marker::MoneyIn;
  } else if (const double credit = parse_amount(credit_text); credit > 0) {
    out.amount = credit;
    out.is_debit = marker_of(credit_text) == Marker::MoneyOut;
  }
  return out;
}

void derive_from_balance(Transaction& row, const std::optional<double>& current,
                         const std::optional<double>& previous) {
  if (!current || !previous) {
    row.reason = REASON_NO_AMOUNT;
    return;
  }
  const double delta = util::round_paise(*current - *previous);
  if (!std::isfinite(delta)) {
    row.reason = REASON_NO_AMOUNT;
  } else if (std::fabs(delta) >= MAX_AMOUNT) {
    row.reason = REASON_AMOUNT_TOO_LARGE;
  } else if (std::fabs(delta) >= 0.01) {
    row.valid = true;
    row.amount = std::fabs(delta);
    row.is_debit = delta < 0;
    row.derived = true;
  } else {
    row.reason = REASON_BALANCE_UNCHANGED;
  }
}

}  // namespace

std::optional<double> running_balance(const ov::Json& cell) { return balance_of(CellView(cell).view()); }

std::string cell_text(const ov::Json& cell) {
  switch (cell.type()) {
    case ov::Json::value_t::string: return cell.get_ref<const std::string&>();
    case ov::Json::value_t::null: return "";
    case ov::Json::value_t::boolean: return cell.get<bool>() ? "True" : "False";
    case ov::Json::value_t::number_integer: return std::to_string(cell.get<int64_t>());
    case ov::Json::value_t::number_unsigned: return std::to_string(cell.get<uint64_t>());
    case ov::Json::value_t::number_float: return float_text(cell.get<double>());
    default: return cell.dump(-1, ' ', false, ov::Json::error_handler_t::replace);
  }
}

std::optional<int> match_index(const std::vector<std::string>& lower_headers,
                                std::span<const std::string_view> keywords, const std::vector<bool>& taken) {
  std::optional<int> best;
  int best_score = 0;
  for (std::size_t i = 0; i < lower_headers.size(); ++i) {
    if (i < taken.size() && taken[i]) continue;
    const int score = header_score(lower_headers[i], keywords);
    if (score > best_score) best_score = score, best = int(i);
  }
  return best;
}

int find_index(const std::vector<std::string>& lower_headers, std::span<const std::string_view> keywords,
                int default_column, const std::vector<bool>& taken) {
  return match_index(lower_headers, keywords, taken).value_or(default_column);
}

StatementColumns resolve_columns(const std::vector<std::string>& lower_headers) {
  StatementColumns columns;
  std::vector<bool> found(lower_headers.size(), false);
  std::array<bool, kFieldRules.size()> matched{};
  for (std::size_t f = 0; f < kFieldRules.size(); ++f) {
    const std::optional<int> index = match_index(lower_headers, kFieldRules[f].keywords, found);
    if (index) found[std::size_t(*index)] = true;
    matched[f] = index.has_value();
    columns.*kFieldRules[f].column = index.value_or(kFieldRules[f].default_column);
  }
  // A default must not read another field's column: a "Date, Narration, Balance" statement
  // would otherwise take every balance for a withdrawal.
  for (std::size_t f = 0; f < kFieldRules.size(); ++f) {
    int& column = columns.*kFieldRules[f].column;
    if (!matched[f] && std::size_t(column) < found.size() && found[std::size_t(column)]) column = -1;
  }
  columns.reference = match_index(lower_headers, kReferenceKeywords, found).value_or(-1);
  return columns;
}

bool is_descending(std::span<const std::string> top_dates) {
  const std::size_t n = std::min(top_dates.size(), kOrderSampleDates);
  int down = 0, up = 0;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    if (top_dates[i + 1] < top_dates[i]) ++down;
    if (top_dates[i + 1] > top_dates[i]) ++up;
  }
  return down > up;
}

std::vector<Transaction> normalize_transactions(const ov::Json& smart_data) {
  static const ov::Json kEmptyList = ov::Json::array();
  const ov::Json* rows = &kEmptyList;
  const ov::Json* headers = &kEmptyList;
  if (smart_data.is_object()) {
    if (auto it = smart_data.find("rows"); it != smart_data.end() && it->is_array()) rows = &*it;
    if (auto it = smart_data.find("headers"); it != smart_data.end() && it->is_array()) headers = &*it;
  }

  std::vector<std::string> lower_headers;
  lower_headers.reserve(headers->size());
  for (const ov::Json& header : *headers) {
    std::string text = cell_text(header);
    for (char& c : text)
      if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    lower_headers.push_back(std::move(text));
  }
  const StatementColumns columns = resolve_columns(lower_headers);

  std::vector<Transaction> out(rows->size());
  std::vector<RowAmounts> amounts(rows->size());
  std::vector<std::string> top_dates;
  for (std::size_t i = 0; i < rows->size(); ++i) {
    const ov::Json& row = (*rows)[i];
    Transaction& t = out[i];
    t.index = int(i);
    t.raw_date = cell_text(cell_at(row, columns.date));
    t.narration = cell_text(cell_at(row, columns.narration));
    t.reference = std::string(util::trim_spaces(cell_text(cell_at(row, columns.reference))));
    t.date = parse_date(t.raw_date);
    // A date TallyPrime would refuse (31/09/24) cannot become a voucher.
    if (t.date && !is_calendar_date(*t.date)) t.date.reset();
    if (t.date && top_dates.size() < kOrderSampleDates) top_dates.push_back(*t.date);
    amounts[i] = read_amounts(row, columns);
  }
  const bool descending = is_descending(top_dates);

  for (std::size_t i = 0; i < out.size(); ++i) {
    Transaction& t = out[i];
    if (!t.date) {
      t.reason = std::string(REASON_UNPARSEABLE_DATE) + t.raw_date + "'";
    } else if (amounts[i].amount >= MAX_AMOUNT) {
      t.reason = REASON_AMOUNT_TOO_LARGE;
    } else if (amounts[i].is_debit) {
      t.valid = true;
      t.amount = amounts[i].amount;
      t.is_debit = amounts[i].is_debit;
    } else {
      // The chronologically previous row is below in a newest-first statement.
      const std::size_t previous = descending ? i + 1 : i - 1;  // wraps past the top
      const bool inside = previous < out.size();
      derive_from_balance(t, amounts[i].balance, inside ? amounts[previous].balance : std::nullopt);
    }
  }
  return out;
}

}  // namespace ov::voucher
