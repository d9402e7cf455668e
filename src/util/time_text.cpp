#include "util/time_text.h"

namespace ov::util {
namespace {

void append_digits(std::string& out, int value, int width) {
  const std::string digits = std::to_string(value < 0 ? 0 : value);
  if (static_cast<int>(digits.size()) < width) out.append(static_cast<size_t>(width) - digits.size(), '0');
  out += digits;
}

}  // namespace

std::string time_text(const CalendarTime& t, std::string_view pattern) {
  std::string out;
  out.reserve(pattern.size() + 8);
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%' || i + 1 == pattern.size()) {
      out += pattern[i];
      continue;
    }
    switch (pattern[++i]) {
      case 'Y': append_digits(out, t.year, 4); break;
      case 'm': append_digits(out, t.month, 2); break;
      case 'd': append_digits(out, t.day, 2); break;
      case 'H': append_digits(out, t.hour, 2); break;
      case 'M': append_digits(out, t.minute, 2); break;
      case 'S': append_digits(out, t.second, 2); break;
      case 'L': append_digits(out, t.millisecond, 3); break;
      case '%': out += '%'; break;
      default: out += '%'; out += pattern[i]; break;
    }
  }
  return out;
}

CalendarTime utc_time(std::chrono::system_clock::time_point when) {
  using namespace std::chrono;
  const auto ms = floor<milliseconds>(when);
  const auto day = floor<days>(ms);
  const year_month_day date{day};
  const hh_mm_ss time{ms - day};
  return CalendarTime{static_cast<int>(date.year()),
                      static_cast<int>(static_cast<unsigned>(date.month())),
                      static_cast<int>(static_cast<unsigned>(date.day())),
                      static_cast<int>(time.hours().count()),
                      static_cast<int>(time.minutes().count()),
                      static_cast<int>(time.seconds().count()),
                      static_cast<int>(time.subseconds().count())};
}

}  // namespace ov::util
