#include "tally/amount.h"

#include <charconv>
#include <cmath>
#include <string>

#include "util/money.h"
#include "util/text.h"

namespace ov::tally {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The shape of a decimal number: [+-] digits [. digits] [e [+-] digits], with at least one
// digit before the exponent. from_chars alone would also take "inf", "nan" and hex forms.
bool looks_decimal(std::string_view s) {
  size_t i = 0, digits = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  for (; i < s.size() && is_digit(s[i]); ++i) ++digits;
  if (i < s.size() && s[i] == '.')
    for (++i; i < s.size() && is_digit(s[i]); ++i) ++digits;
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t exponent_digits = 0;
    for (; i < s.size() && is_digit(s[i]); ++i) ++exponent_digits;
    if (exponent_digits == 0) return false;
  }
  return i == s.size();
}

}  // namespace

std::optional<double> parse_decimal(std::string_view text) {
  std::string s;
  s.reserve(text.size());
  for (char c : text)
    if (c != ',') s += c;
  std::string_view t = util::trim(s);
  if (!looks_decimal(t)) return std::nullopt;
  const bool negative = t.front() == '-';
  if (t.front() == '+' || t.front() == '-') t.remove_prefix(1);
  double value = 0.0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  if (end != t.data() + t.size()) return std::nullopt;
  if (ec == std::errc::result_out_of_range) {
    // Too small to represent is zero; too large is no amount.
    const size_t e = t.find_first_of("eE");
    if (e == std::string_view::npos || t.substr(e + 1, 1) != "-") return std::nullopt;
    value = 0.0;
  }
  if (!std::isfinite(value)) return std::nullopt;
  return negative ? -value : value;
}

double amount(std::string_view text) {
  const auto value = parse_decimal(text);
  return value ? util::round_paise(*value) : 0.0;
}

}  // namespace ov::tally
