#include "books/dates.h"

#include <charconv>
#include <cstdio>

#include "util/text.h"

namespace ov::books {
namespace {

bool all_digits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

int number(std::string_view digits) {
  int value = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return value;
}

bool valid_day(int year, int month, int day) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 1900 || year > 2099 || month < 1 || month > 12 || day < 1) return false;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

std::string yyyymmdd(int year, int month, int day) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02d%02d", year, month, day);
  return text;
}

// "a<sep>b<sep>c" with the part sizes allowed; the three numbers, else none.
struct Parts {
  int a, b, c;
};
std::optional<Parts> split3(std::string_view text, char sep, size_t a_max, size_t b_max, size_t c_max, size_t a_min,
                            size_t c_min) {
  const size_t first = text.find(sep);
  if (first == std::string_view::npos) return std::nullopt;
  const size_t second = text.find(sep, first + 1);
  if (second == std::string_view::npos || text.find(sep, second + 1) != std::string_view::npos) return std::nullopt;
  const std::string_view a = text.substr(0, first), b = text.substr(first + 1, second - first - 1),
                         c = text.substr(second + 1);
  if (!all_digits(a) || !all_digits(b) || !all_digits(c)) return std::nullopt;
  if (a.size() < a_min || a.size() > a_max || b.size() > b_max || c.size() < c_min || c.size() > c_max)
    return std::nullopt;
  return Parts{number(a), number(b), number(c)};
}

}  // namespace

bool is_calendar_date(std::string_view d) {
  return d.size() == 8 && all_digits(d) && valid_day(number(d.substr(0, 4)), number(d.substr(4, 2)), number(d.substr(6, 2)));
}

// Howard Hinnant's days-from-civil.
long day_number(std::string_view d) {
  int y = number(d.substr(0, 4));
  const unsigned m = number(d.substr(4, 2)), day = number(d.substr(6, 2));
  y -= m <= 2;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + day - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long>(doe) - 719468;
}

std::string date_of_day(long z) {
  z += 719468;
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long y = static_cast<long>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return yyyymmdd(static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d));
}

namespace {

// "5 Jul 2024", "05-Jul-24", "2 July 2024": a day, an English month name (three letters, the
// whole name or "Sept") and a year of four digits or two (20YY), as statements print them.
std::optional<std::string> with_month_name(std::string_view text) {
  static constexpr std::string_view kMonths[] = {"january", "february", "march",     "april",   "may",      "june",
                                                 "july",    "august",   "september", "october", "november", "december"};
  const size_t first = text.find_first_of(" -");
  if (first == std::string_view::npos) return std::nullopt;
  const size_t second = text.find_first_of(" -", first + 1);
  if (second == std::string_view::npos || text.find_first_of(" -", second + 1) != std::string_view::npos)
    return std::nullopt;
  const std::string_view day = text.substr(0, first), year = text.substr(second + 1);
  std::string name = util::to_lower_ascii(text.substr(first + 1, second - first - 1));
  if (!name.empty() && name.back() == '.') name.pop_back();
  if (!all_digits(day) || day.size() > 2 || !all_digits(year) || (year.size() != 2 && year.size() != 4)) return std::nullopt;
  for (int m = 0; m < 12; ++m) {
    const std::string_view full = kMonths[m];
    if (name != full && name != full.substr(0, 3) && !(m == 8 && name == "sept")) continue;
    const int y = year.size() == 2 ? 2000 + number(year) : number(year);
    if (!valid_day(y, m + 1, number(day))) return std::nullopt;
    return yyyymmdd(y, m + 1, number(day));
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> to_tally_date(std::string_view raw) {
  const std::string_view text = util::trim(raw);
  if (auto p = split3(text, '-', 2, 2, 4, 1, 4); p && valid_day(p->c, p->b, p->a)) return yyyymmdd(p->c, p->b, p->a);
  if (auto p = split3(text, '-', 4, 2, 2, 4, 1); p && valid_day(p->a, p->b, p->c)) return yyyymmdd(p->a, p->b, p->c);
  if (auto p = split3(text, '/', 2, 2, 4, 1, 4); p && valid_day(p->c, p->b, p->a)) return yyyymmdd(p->c, p->b, p->a);
  // The statement's own short form, DD/MM/YY or DD-MM-YY: a year of the 2000s.
  for (char sep : {'/', '-'})
    if (auto p = split3(text, sep, 2, 2, 2, 1, 2); p && valid_day(2000 + p->c, p->b, p->a))
      return yyyymmdd(2000 + p->c, p->b, p->a);
  if (auto named = with_month_name(text)) return named;
  std::string bare;
  for (char c : text)
    if (c != '-' && c != '/') bare += c;
  if (!is_calendar_date(bare)) return std::nullopt;
  return bare;
}

std::string unreadable_date_message(std::string_view text_as_sent) {
  return "\u201c" + std::string(text_as_sent) + "\u201d is not a date the connector recognises.";
}

std::string display_date(std::string_view text) {
  if (text.size() != 8) return std::string(text);
  return std::string(text.substr(6, 2)) + "-" + std::string(text.substr(4, 2)) + "-" + std::string(text.substr(0, 4));
}

}  // namespace ov::books
