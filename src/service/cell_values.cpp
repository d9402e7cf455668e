#include "service/cell_values.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>

#include "util/text.h"

namespace ov::service {
namespace {

constexpr std::array<std::string_view, 12> MONTHS = {"january", "february", "march",     "april",   "may",      "june",
                                                     "july",    "august",   "september", "october", "november", "december"};

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A cursor over the text; each reader consumes what it matched or reports failure.
struct Scanner {
  std::string_view s;
  size_t i = 0;

  bool at_end() const { return i == s.size(); }
  // Between `min` and `max` digits, as a number.
  bool digits(size_t min, size_t max, int& out) {
    size_t start = i;
    out = 0;
    while (i < s.size() && i - start < max && is_digit(s[i])) out = out * 10 + (s[i++] - '0');
    if (i < s.size() && is_digit(s[i])) return false;  // more digits than allowed
    return i - start >= min;
  }
  bool literal(char c) {
    if (i < s.size() && s[i] == c) {
      ++i;
      return true;
    }
    return false;
  }
  bool blanks() {
    size_t start = i;
    while (i < s.size() && is_space(s[i])) ++i;
    return i > start;
  }
  // A month name: its first three letters (`full` false) or whole (`full` true).
  bool month_name(bool full, int& month) {
    size_t start = i;
    while (i < s.size() && is_alpha(s[i])) ++i;
    std::string word = util::to_lower_ascii(s.substr(start, i - start));
    for (size_t m = 0; m < MONTHS.size(); ++m) {
      if (full ? word == MONTHS[m] : word == MONTHS[m].substr(0, 3)) {
        month = static_cast<int>(m) + 1;
        return true;
      }
    }
    return false;
  }
};

bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int days_in(int y, int m) {
  static constexpr int DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leap(y) ? 29 : DAYS[m - 1];
}

std::optional<CalendarDate> valid(int y, int m, int d) {
  if (y < 1900 || y > 9999 || m < 1 || m > 12 || d < 1 || d > days_in(y, m)) return std::nullopt;
  return CalendarDate{y, m, d};
}

int century_of_two_digits(int yy) { return yy >= 69 ? 1900 + yy : 2000 + yy; }

// One layout: day-month-year with `sep` and a year of `year_digits`.
std::optional<CalendarDate> numeric_dmy(std::string_view text, char sep, size_t year_digits) {
  Scanner sc{text};
  int d, m, y;
  if (!sc.digits(1, 2, d) || !sc.literal(sep) || !sc.digits(1, 2, m) || !sc.literal(sep) ||
      !sc.digits(year_digits, year_digits, y) || !sc.at_end())
    return std::nullopt;
  return valid(year_digits == 2 ? century_of_two_digits(y) : y, m, d);
}

std::optional<CalendarDate> numeric_ymd(std::string_view text) {
  Scanner sc{text};
  int d, m, y;
  if (!sc.digits(4, 4, y) || !sc.literal('-') || !sc.digits(1, 2, m) || !sc.literal('-') || !sc.digits(1, 2, d) ||
      !sc.at_end())
    return std::nullopt;
  return valid(y, m, d);
}

// Day, separator, month name, separator, four-digit year; `dash` uses "-" for the separators
// instead of blanks.
std::optional<CalendarDate> named_month(std::string_view text, bool full, bool dash) {
  Scanner sc{text};
  int d, m, y;
  auto separator = [&] { return dash ? sc.literal('-') : sc.blanks(); };
  if (!sc.digits(1, 2, d) || !separator() || !sc.month_name(full, m) || !separator() || !sc.digits(4, 4, y) ||
      !sc.at_end())
    return std::nullopt;
  return valid(y, m, d);
}

}  // namespace

std::string cell_text(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_null()) return "";
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::optional<CalendarDate> parse_date(const Json& value) {
  if (!value.is_string() && !value.is_number()) return std::nullopt;
  const std::string raw = cell_text(value);
  const std::string_view text = util::trim(raw);
  if (text.empty()) return std::nullopt;
  // The nine layouts in their order; the first that reads the whole text decides.
  const std::optional<CalendarDate> tries[] = {
      numeric_dmy(text, '-', 4),         numeric_dmy(text, '/', 4), numeric_dmy(text, '.', 4),
      numeric_ymd(text),                 numeric_dmy(text, '-', 2), numeric_dmy(text, '/', 2),
      named_month(text, false, false),   named_month(text, false, true), named_month(text, true, false),
  };
  for (const auto& t : tries)
    if (t) return t;
  return std::nullopt;
}

std::optional<CalendarDate> parse_tally_date(std::string_view yyyymmdd) {
  if (yyyymmdd.size() != 8 || !std::all_of(yyyymmdd.begin(), yyyymmdd.end(), is_digit)) return std::nullopt;
  auto number = [&](size_t at, size_t n) {
    int v = 0;
    for (size_t i = at; i < at + n; ++i) v = v * 10 + (yyyymmdd[i] - '0');
    return v;
  };
  return valid(number(0, 4), number(4, 2), number(6, 2));
}

std::optional<double> parse_number(const Json& value) {
  if (value.is_number()) {
    double d = value.get<double>();
    return std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
  }
  if (!value.is_string()) return std::nullopt;
  const std::string& raw = value.get_ref<const std::string&>();
  std::string s;
  s.reserve(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw.compare(i, 3, "\u20B9") == 0) {
      i += 2;
      continue;
    }
    char c = raw[i];
    if (c == '$' || c == ',' || is_space(c)) continue;
    s += c;
  }
  std::string_view rest = s;
  auto marker_at = [&](size_t from_end) {
    if (rest.size() < from_end) return false;
    std::string tail = util::to_lower_ascii(rest.substr(rest.size() - from_end, 2));
    return tail == "cr" || tail == "dr";
  };
  if (rest.ends_with('.') && marker_at(3))
    rest.remove_suffix(3);
  else if (marker_at(2))
    rest.remove_suffix(2);
  bool negative = false;
  if (rest.size() >= 2 && rest.front() == '(' && rest.back() == ')') {
    negative = true;
    while (!rest.empty() && rest.front() == '(') rest.remove_prefix(1);
    while (!rest.empty() && rest.back() == ')') rest.remove_suffix(1);
  }
  if (rest.empty()) return std::nullopt;
  // from_chars reads exactly the decimal form (no "inf", no hexadecimal, no leading "+").
  bool plus = rest.front() == '+';
  if (plus) rest.remove_prefix(1);
  if (rest.empty() || (plus && rest.front() == '-')) return std::nullopt;
  double number = 0;
  auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), number, std::chars_format::general);
  if (ec != std::errc() || end != rest.data() + rest.size()) return std::nullopt;
  for (char c : rest)
    if (is_alpha(c) && c != 'e' && c != 'E') return std::nullopt;  // "inf", "nan"
  if (!std::isfinite(number)) return std::nullopt;
  return negative ? -number : number;
}

}  // namespace ov::service
