#include "util/money.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace ov::util {
namespace {

constexpr double kNoPaiseLeft = 1e15;

}  // namespace

double round_paise(double amount) {
  if (amount == 0) return 0.0;  // and never -0.0, which would be written "-0.00"
  if (!std::isfinite(amount) || std::fabs(amount) >= kNoPaiseLeft) return amount;
  // The shortest digits that read back as `amount`: d.ddd…e±x, at most 17 digits.
  char buf[40];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, std::fabs(amount), std::chars_format::scientific);
  if (ec != std::errc()) return amount;
  const std::string_view text(buf, static_cast<size_t>(end - buf));
  const size_t e = text.find('e');
  std::string digits;
  for (char c : text.substr(0, e))
    if (c != '.') digits += c;
  const int exponent = std::atoi(std::string(text.substr(e + 1)).c_str());
  // Digits down to the paisa: those before the point (exponent + 1) and two after it.
  const int kept = exponent + 3;
  if (kept >= static_cast<int>(digits.size())) return amount;  // no digit below the paisa
  int64_t paise = 0;
  for (int i = 0; i < kept; ++i) paise = paise * 10 + (digits[static_cast<size_t>(i)] - '0');
  if (kept >= 0 && digits[static_cast<size_t>(kept)] >= '5') ++paise;
  const double rounded = static_cast<double>(paise) / 100.0;
  if (paise == 0) return 0.0;
  return amount < 0 ? -rounded : rounded;
}

std::string paise_text(double amount) {
  char buf[400];  // the largest double in fixed notation has 309 digits
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, round_paise(amount), std::chars_format::fixed, 2);
  if (ec != std::errc()) return "0.00";
  return std::string(buf, end);
}

}  // namespace ov::util
