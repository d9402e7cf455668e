#include "tally_text.h"

#include <cstdio>

namespace ov::sim {

void append_escaped(std::string& out, std::string_view text) {
  // Copies runs of ordinary characters at once; exports are mostly such runs.
  size_t run = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char* entity = nullptr;
    char reference[8];
    switch (text[i]) {
      case '&': entity = "&amp;"; break;
      case '<': entity = "&lt;"; break;
      case '>': entity = "&gt;"; break;
      case '"': entity = "&quot;"; break;
      case '\'': entity = "&apos;"; break;
      default: {
        // A control character (the U+0004 of a reserved value) as a decimal reference.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 || c == '\t' || c == '\n' || c == '\r') continue;
        std::snprintf(reference, sizeof reference, "&#%u;", unsigned(c));
        entity = reference;
      }
    }
    out.append(text.data() + run, i - run);
    out += entity;
    run = i + 1;
  }
  out.append(text.data() + run, text.size() - run);
}

std::string tally_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  append_escaped(out, text);
  return out;
}

std::optional<long long> parse_paise(std::string_view text) {
  std::string digits;
  for (char c : text) {
    if (c != ',' && c != ' ' && c != '\t' && c != '\n' && c != '\r') digits += c;
  }
  if (digits.empty()) return 0;
  size_t i = 0;
  bool negative = false;
  if (digits[i] == '-' || digits[i] == '+') negative = digits[i++] == '-';
  long long whole = 0;
  long long fraction = 0;
  int fraction_digits = 0;
  bool any_digit = false;
  for (; i < digits.size() && digits[i] != '.'; ++i) {
    if (digits[i] < '0' || digits[i] > '9') return std::nullopt;
    if (whole > 100'000'000'000'000LL) return std::nullopt;
    whole = whole * 10 + (digits[i] - '0');
    any_digit = true;
  }
  if (i < digits.size()) ++i;  // the decimal point
  bool round_up = false;
  for (; i < digits.size(); ++i) {
    if (digits[i] < '0' || digits[i] > '9') return std::nullopt;
    any_digit = true;
    if (fraction_digits < 2) {
      fraction = fraction * 10 + (digits[i] - '0');
      ++fraction_digits;
    } else if (fraction_digits == 2) {
      round_up = digits[i] >= '5';
      ++fraction_digits;
    }
  }
  if (!any_digit) return std::nullopt;
  while (fraction_digits < 2) {
    fraction *= 10;
    ++fraction_digits;
  }
  long long paise = whole * 100 + fraction + (round_up ? 1 : 0);
  return negative ? -paise : paise;
}

namespace {

std::string sign_and_fraction(long long paise, const std::string& whole_text) {
  char fraction[8];
  std::snprintf(fraction, sizeof fraction, ".%02lld", (paise < 0 ? -paise : paise) % 100);
  return (paise < 0 ? "-" : "") + whole_text + fraction;
}

}  // namespace

std::string format_plain(long long paise) {
  long long whole = (paise < 0 ? -paise : paise) / 100;
  return sign_and_fraction(paise, std::to_string(whole));
}

std::string format_grouped(long long paise) {
  std::string digits = std::to_string((paise < 0 ? -paise : paise) / 100);
  // Indian grouping: the last three digits, then pairs.
  std::string grouped;
  int n = static_cast<int>(digits.size());
  for (int i = 0; i < n; ++i) {
    int remaining = n - i;
    if (i > 0 && (remaining == 3 || (remaining > 3 && (remaining - 3) % 2 == 0))) grouped += ',';
    grouped += digits[i];
  }
  return sign_and_fraction(paise, grouped);
}

bool is_tally_date(std::string_view text) {
  if (text.size() != 8) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  int year = std::stoi(std::string(text.substr(0, 4)));
  int month = std::stoi(std::string(text.substr(4, 2)));
  int day = std::stoi(std::string(text.substr(6, 2)));
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1) return false;
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  int limit = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
  return day <= limit;
}

std::string display_date(std::string_view yyyymmdd) {
  if (!is_tally_date(yyyymmdd)) return std::string(yyyymmdd);
  static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  int month = std::stoi(std::string(yyyymmdd.substr(4, 2)));
  int day = std::stoi(std::string(yyyymmdd.substr(6, 2)));
  return std::to_string(day) + "-" + kMonths[month - 1] + "-" + std::string(yyyymmdd.substr(0, 4));
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string trim(std::string_view text) {
  size_t begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string_view::npos) return "";
  size_t end = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(begin, end - begin + 1));
}

}  // namespace ov::sim
