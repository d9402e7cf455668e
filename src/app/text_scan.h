#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "util/utf8.h"

namespace ov::app {

// Decodes the UTF-8 sequence at s[i] and moves `i` past it. Returns -1 (moving one byte) for
// a byte that starts no well-formed sequence: overlongs, surrogates and values above
// U+10FFFF included.
inline int32_t next_code_point(std::string_view s, size_t& i) {
  util::Utf8Char ch = util::decode_utf8(s, i);
  i += ch.length;
  return ch.valid ? static_cast<int32_t>(ch.cp) : -1;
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
