#pragma once

namespace ov::util {

// The value of one hexadecimal digit (either letter case), or -1 for anything else.
constexpr int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The value of `c` as a digit in base 10 or 16 (`base`), or -1 when it is none.
constexpr int digit_value(char c, int base) {
  if (base == 16) return hex_digit_value(c);
  return c >= '0' && c <= '9' ? c - '0' : -1;
}

}  // namespace ov::util
