#include "voucher/field_parsing.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "util/text.h"

namespace ov::voucher {
namespace {

// --- dates -------------------------------------------------------------------------------

// The date layouts, tried in this order; day-first comes before month-first, so 05/06/2024 is
// the 5th of June. Letters stand for fields (d day, m month, Y four-digit year, y two-digit
// year, b month abbreviation, B full month name), a blank for one or more white-space
// characters, anything else for itself.
constexpr std::array<std::string_view, 18> kDateLayouts = {
    "d-m-Y", "d/m/Y", "d.m.Y", "d-m-y", "d/m/y", "d.m.y", "Y-m-d", "Y/m/d",  "d b Y",
    "d B Y", "d-b-Y", "d-B-Y", "d b y", "d B y", "m/d/Y", "m-d-Y", "b d, Y", "B d, Y",
};

constexpr std::array<std::string_view, 12> kMonthAbbrs = {"jan", "feb", "mar", "apr", "may", "jun",
                                                          "jul", "aug", "sep", "oct", "nov", "dec"};
constexpr std::array<std::string_view, 12> kMonthNames = {"january",   "february", "march",    "april",
                                                          "may",       "june",     "july",     "august",
                                                          "september", "october",  "november", "december"};

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char lower_ascii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

struct DateFields {
  int year = 0, month = 0, day = 0;
};

// Reads a text against one layout. Numbers and names are taken as maximal runs: in every
// layout a field is followed by a separator or the end, so a longer run could never match.
class LayoutMatcher {
 public:
  explicit LayoutMatcher(std::string_view text) : text_(text) {}

  // Reads the whole text as `layout`; false when any piece fails or text is left over.
  bool match(std::string_view layout, DateFields& out) {
    pos_ = 0;
    for (char piece : layout)
      if (!read(piece, out)) return false;
    return pos_ == text_.size();
  }

 private:
  bool read(char piece, DateFields& out) {
    switch (piece) {
      case 'd': return read_number(1, 2, 1, 31, out.day);
      case 'm': return read_number(1, 2, 1, 12, out.month);
      case 'Y': return read_number(4, 4, 0, 9999, out.year);
      case 'y':
        if (!read_number(2, 2, 0, 99, out.year)) return false;
        out.year += out.year >= 69 ? 1900 : 2000;
        return true;
      case 'b': return read_month(kMonthAbbrs, out.month);
      case 'B': return read_month(kMonthNames, out.month);
      case ' ': return read_blank();
      default: return read_char(piece);
    }
  }

  bool read_number(size_t min_digits, size_t max_digits, int lo, int hi, int& value) {
    size_t end = pos_;
    while (end < text_.size() && is_digit(text_[end]) && end - pos_ <= max_digits) ++end;
    const size_t n = end - pos_;
    if (n < min_digits || n > max_digits) return false;
    value = 0;
    for (size_t k = pos_; k < end; ++k) value = value * 10 + (text_[k] - '0');
    pos_ = end;
    return value >= lo && value <= hi;
  }

  bool read_month(const std::array<std::string_view, 12>& names, int& month) {
    size_t end = pos_;
    while (end < text_.size() && is_ascii_letter(text_[end]) && end - pos_ <= 9) ++end;
    const std::string_view word = text_.substr(pos_, end - pos_);
    for (size_t m = 0; m < names.size(); ++m) {
      if (word.size() != names[m].size()) continue;
      bool same = true;
      for (size_t k = 0; k < word.size() && same; ++k) same = lower_ascii(word[k]) == names[m][k];
      if (same) {
        month = int(m) + 1;
        pos_ = end;
        return true;
      }
    }
    return false;
  }

  bool read_blank() {
    const size_t start = pos_;
    while (pos_ < text_.size()) {
      const size_t n = util::space_length_at(text_, pos_);
      if (n == 0) break;
      pos_ += n;
    }
    return pos_ > start;
  }

  bool read_char(char c) {
    if (pos_ >= text_.size() || text_[pos_] != c) return false;
    ++pos_;
    return true;
  }

  std::string_view text_;
  size_t pos_ = 0;
};

bool is_leap_year(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

bool is_real_date(const DateFields& d) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (d.year < 1 || d.month < 1 || d.month > 12 || d.day < 1) return false;
  const int last = kDays[d.month - 1] + (d.month == 2 && is_leap_year(d.year) ? 1 : 0);
  return d.day <= last;
}

void append_padded(std::string& out, int value, int width) {
  char digits[8];
  int n = 0;
  do {
    digits[n++] = char('0' + value % 10);
    value /= 10;
  } while (value > 0 && n < 8);
  for (int k = n; k < width; ++k) out += '0';
  while (n > 0) out += digits[--n];
}

std::string tally_date(const DateFields& d) {
  std::string out;
  out.reserve(8);
  append_padded(out, d.year, 4);
  append_padded(out, d.month, 2);
  append_padded(out, d.day, 2);
  return out;
}

// Number of digits from `pos`, counting no further than `limit` so that a scan over a long
// run of digits stays linear.
size_t digit_run(std::string_view s, size_t pos, size_t limit = std::string_view::npos) {
  size_t end = pos;
  while (end < s.size() && is_digit(s[end]) && end - pos < limit) ++end;
  return end - pos;
}

bool is_date_separator(char c) { return c == '-' || c == '/' || c == '.'; }

// A real year-first date (such as 2024-01-15 in "2024-01-15 10:30") starting at `start`, with
// no digit touching it on either side.
std::optional<std::string> year_first_date_at(std::string_view text, size_t start) {
  if ((start > 0 && is_digit(text[start - 1])) || digit_run(text, start, 5) != 4) return std::nullopt;
  const size_t sep1 = start + 4;
  if (sep1 >= text.size() || !is_date_separator(text[sep1])) return std::nullopt;
  const size_t len2 = digit_run(text, sep1 + 1, 3);
  const size_t sep2 = sep1 + 1 + len2;
  if (len2 < 1 || len2 > 2 || sep2 >= text.size() || text[sep2] != text[sep1]) return std::nullopt;
  const size_t len3 = digit_run(text, sep2 + 1, 3);
  if (len3 < 1 || len3 > 2) return std::nullopt;
  auto number = [&](size_t from, size_t len) {
    int value = 0;
    for (size_t k = from; k < from + len; ++k) value = value * 10 + (text[k] - '0');
    return value;
  };
  const DateFields d{number(start, 4), number(sep1 + 1, len2), number(sep2 + 1, len3)};
  if (!is_real_date(d)) return std::nullopt;
  return tally_date(d);
}

// A day-first group d{1,2} sep d{1,2} sep d{2,4} starting at `start`, each group as long as
// the match allows, written as year, month and day without any calendar check.
std::optional<std::string> day_first_date_at(std::string_view text, size_t start) {
  const size_t run1 = digit_run(text, start, 2);
  for (size_t len1 = std::min<size_t>(run1, 2); len1 >= 1; --len1) {
    const size_t sep1 = start + len1;
    if (sep1 >= text.size() || !is_date_separator(text[sep1])) continue;
    const size_t run2 = digit_run(text, sep1 + 1, 2);
    for (size_t len2 = std::min<size_t>(run2, 2); len2 >= 1; --len2) {
      const size_t sep2 = sep1 + 1 + len2;
      if (sep2 >= text.size() || !is_date_separator(text[sep2])) continue;
      const size_t len3 = digit_run(text, sep2 + 1, 4);
      if (len3 < 2) continue;
      const std::string_view day = text.substr(start, len1);
      const std::string_view month = text.substr(sep1 + 1, len2);
      const std::string_view year = text.substr(sep2 + 1, len3);
      std::string out;
      if (year.size() == 2) out.append(year < "50" ? "20" : "19");
      out.append(year);
      if (month.size() == 1) out.push_back('0');
      out.append(month);
      if (day.size() == 1) out.push_back('0');
      out.append(day);
      return out;
    }
  }
  return std::nullopt;
}

// The date found anywhere in a text that fits no layout, such as one with a time after it.
std::optional<std::string> loose_date(std::string_view text) {
  for (size_t start = 0; start < text.size(); ++start) {
    if (!is_digit(text[start])) continue;
    if (auto date = year_first_date_at(text, start)) return date;
    if (auto date = day_first_date_at(text, start)) return date;
  }
  return std::nullopt;
}

// --- amounts -----------------------------------------------------------------------------

bool equals_ascii_ci(std::string_view a, std::string_view lower) {
  if (a.size() != lower.size()) return false;
  for (size_t k = 0; k < a.size(); ++k)
    if (lower_ascii(a[k]) != lower[k]) return false;
  return true;
}

// Removes every occurrence of `what`, scanning left to right without overlaps.
void remove_all(std::string& s, std::string_view what) {
  size_t found = s.find(what);
  if (found == std::string::npos) return;
  std::string out;
  out.reserve(s.size());
  size_t from = 0;
  while (found != std::string::npos) {
    out.append(s, from, found - from);
    from = found + what.size();
    found = s.find(what, from);
  }
  out.append(s, from, std::string::npos);
  s = std::move(out);
}

// Removed in this order, letter case as written: "dr" or "dR" is left and spoils the number.
constexpr std::array<std::string_view, 9> kAmountNoise = {",", "\u20B9", "$", "Rs.", "Rs", "Dr", "Cr", "DR", "CR"};

// A plain decimal number: optional sign, digits with an optional fraction (or a fraction
// alone), optional exponent. Returns false for anything else, including inf and nan.
bool is_decimal_number(std::string_view s) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  const size_t int_digits = digit_run(s, i);
  i += int_digits;
  size_t frac_digits = 0;
  if (i < s.size() && s[i] == '.') {
    ++i;
    frac_digits = digit_run(s, i);
    i += frac_digits;
  }
  if (int_digits + frac_digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    const size_t exp_digits = digit_run(s, i);
    if (exp_digits == 0) return false;
    i += exp_digits;
  }
  return i == s.size();
}

// --- transaction types -------------------------------------------------------------------

constexpr std::array<std::string_view, 4> kTransferWords = {"UPI", "IMPS", "NEFT", "RTGS"};
constexpr std::array<std::string_view, 4> kChequeWords = {"CHQ", "CHEQUE", "CLG", "CLEARING"};

// True when one of `words` stands in `narration` with no letter A to Z (after upper-casing)
// directly before or after it, which makes it exactly one maximal run of letters.
bool has_letter_word(std::string_view narration, const std::array<std::string_view, 4>& words) {
  for (size_t i = 0; i < narration.size();) {
    if (!is_ascii_letter(narration[i])) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < narration.size() && is_ascii_letter(narration[end])) ++end;
    const std::string_view run = narration.substr(i, end - i);
    for (std::string_view w : words) {
      if (run.size() != w.size()) continue;
      bool same = true;
      for (size_t k = 0; k < run.size() && same; ++k)
        same = (run[k] >= 'a' ? char(run[k] - 'a' + 'A') : run[k]) == w[k];
      if (same) return true;
    }
    i = end;
  }
  return false;
}

}  // namespace

std::optional<std::string> parse_date(std::string_view text) {
  const std::string_view trimmed = util::trim_spaces(text);
  if (trimmed.empty()) return std::nullopt;
  LayoutMatcher matcher(trimmed);
  for (std::string_view layout : kDateLayouts) {
    DateFields fields;
    if (matcher.match(layout, fields) && is_real_date(fields)) return tally_date(fields);
  }
  return loose_date(trimmed);
}

bool is_calendar_date(std::string_view yyyymmdd) {
  if (yyyymmdd.size() != 8) return false;
  for (char c : yyyymmdd)
    if (!is_digit(c)) return false;
  auto number = [&](size_t from, size_t len) {
    int value = 0;
    for (size_t k = from; k < from + len; ++k) value = value * 10 + (yyyymmdd[k] - '0');
    return value;
  };
  return is_real_date(DateFields{number(0, 4), number(4, 2), number(6, 2)});
}

double parse_amount(std::string_view text) {
  const std::string_view trimmed = util::trim_spaces(text);
  if (trimmed.empty() || trimmed == "-" || equals_ascii_ci(trimmed, "nan")) return 0.0;
  std::string s(trimmed);
  for (std::string_view noise : kAmountNoise) remove_all(s, noise);
  std::string_view number = util::trim_spaces(s);
  // The accountant's negative, "(250.00)", reads as "-250.00".
  if (number.size() > 2 && number.front() == '(' && number.back() == ')') {
    number = util::trim_spaces(number.substr(1, number.size() - 2));
    if (!number.empty() && (number.front() == '+' || number.front() == '-')) return 0.0;
  }
  if (!is_decimal_number(number)) return 0.0;
  if (number.front() == '+' || number.front() == '-') number.remove_prefix(1);
  double value = 0.0;
  const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  // Out of range means overflow (an infinite amount could never be booked) or underflow to 0.
  if (ec != std::errc() || end != number.data() + number.size() || !std::isfinite(value)) return 0.0;
  return value;
}

double parse_amount(const char* text) { return text ? parse_amount(std::string_view(text)) : 0.0; }

double parse_amount(const std::string& text) { return parse_amount(std::string_view(text)); }

double parse_amount(const ov::Json& value) {
  switch (value.type()) {
    case ov::Json::value_t::boolean: return value.get<bool>() ? 1.0 : 0.0;
    case ov::Json::value_t::number_integer: return double(value.get<int64_t>());
    case ov::Json::value_t::number_unsigned: return double(value.get<uint64_t>());
    case ov::Json::value_t::number_float: {
      const double d = value.get<double>();
      return std::isfinite(d) ? d : 0.0;
    }
    case ov::Json::value_t::string: return parse_amount(std::string_view(value.get_ref<const std::string&>()));
    default: return 0.0;
  }
}

std::string detect_transaction_type(std::string_view narration) {
  if (has_letter_word(narration, kTransferWords)) return std::string(TALLY_TRANSACTION_TYPES[0]);
  if (has_letter_word(narration, kChequeWords)) return std::string(TALLY_TRANSACTION_TYPES[1]);
  return std::string(TALLY_TRANSACTION_TYPES[2]);
}

std::string safe_transaction_type(std::string_view value) {
  for (std::string_view known : TALLY_TRANSACTION_TYPES)
    if (value == known) return std::string(value);
  return std::string(TALLY_TRANSACTION_TYPES[2]);
}

}  // namespace ov::voucher
