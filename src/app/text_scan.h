#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace ov::app {

// Decodes the UTF-8 sequence at s[i] and moves `i` past it. Returns -1 (moving one byte) for
// a byte that starts no well-formed sequence: overlongs, surrogates and values above
// U+10FFFF included.
inline int32_t next_code_point(std::string_view s, size_t& i) {
  auto b = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  uint8_t c = b(i);
  if (c < 0x80) {
    ++i;
    return c;
  }
  size_t n;
  uint8_t lo = 0x80, hi = 0xBF;
  int32_t cp;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2, cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3, cp = c & 0x0F;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4, cp = c & 0x07;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    ++i;
    return -1;
  }
  if (i + n > s.size() || b(i + 1) < lo || b(i + 1) > hi) {
    ++i;
    return -1;
  }
  for (size_t k = 1; k < n; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) {
      ++i;
      return -1;
    }
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  i += n;
  return cp;
}

// Length of the run at the start of `s` that a JSON string carries as it is: printable ASCII
// other than the quote and the backslash, and DEL too when `del_plain`. Eight bytes are tested
// at a time, since nearly every text in the state file is one such run.
inline size_t plain_run(std::string_view s, bool del_plain) {
  constexpr uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
  auto has_zero = [](uint64_t x) { return (x - ones) & ~x & highs; };
  size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    uint64_t v;
    std::memcpy(&v, s.data() + i, 8);
    uint64_t stop = (v & highs) | ((v - ones * 0x20) & ~v & highs) | has_zero(v ^ (ones * '"')) |
                    has_zero(v ^ (ones * '\\')) | (del_plain ? 0 : has_zero(v ^ (ones * 0x7F)));
    if (stop) break;
  }
  for (; i < s.size(); ++i) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\' || (c == 0x7F && !del_plain)) break;
  }
  return i;
}

}  // namespace ov::app
