#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ov::util {

// One character read from UTF-8 bytes.
struct Utf8Char {
  char32_t cp = 0;    // the code point; 0 when not valid
  size_t length = 1;  // bytes taken: the sequence, or the one byte that starts none
  bool valid = false;
};

// Decodes the character at s[i] (i < s.size()): well-formed UTF-8 only, so overlongs, values
// above U+10FFFF and truncated sequences are not valid. Surrogates (ED A0..BF xx) are refused
// unless `allow_surrogates`, for text where a lone JSON "\uD800" may have become those bytes.
inline Utf8Char decode_utf8(std::string_view s, size_t i, bool allow_surrogates = false) {
  auto b = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  const uint8_t c = b(i);
  if (c < 0x80) return {c, 1, true};
  size_t n;
  uint8_t lo = 0x80, hi = 0xBF;
  char32_t cp;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2, cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3, cp = c & 0x0F;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED && !allow_surrogates) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4, cp = c & 0x07;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return {};
  }
  if (i + n > s.size() || b(i + 1) < lo || b(i + 1) > hi) return {};
  for (size_t k = 1; k < n; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return {};
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  return {cp, n, true};
}

}  // namespace ov::util
