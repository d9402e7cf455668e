#include "util/encodings.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "util/text.h"

namespace ov::util {
namespace {

// Windows-1252 from 0x80 to 0x9F; the undefined bytes map to the C1 control of the same value.
constexpr std::array<char16_t, 32> CP1252_HIGH = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

bool is_high_surrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool is_low_surrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

std::string utf16_to_utf8(std::string_view bytes, ByteOrder order) {
  const auto unit = [&](size_t at) {
    const auto b0 = static_cast<unsigned char>(bytes[at]), b1 = static_cast<unsigned char>(bytes[at + 1]);
    return static_cast<char16_t>(order == ByteOrder::little_endian ? b0 | b1 << 8 : b0 << 8 | b1);
  };
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  size_t i = 0;
  for (; i + 1 < bytes.size(); i += 2) {
    const char16_t u = unit(i);
    if (u < 0x80) {
      out += static_cast<char>(u);
    } else if (is_high_surrogate(u) && i + 3 < bytes.size() && is_low_surrogate(unit(i + 2))) {
      append_utf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (unit(i + 2) - 0xDC00));
      i += 2;
    } else {
      append_utf8(out, is_high_surrogate(u) || is_low_surrogate(u) ? U'\uFFFD' : char32_t(u));
    }
  }
  if (i < bytes.size()) append_utf8(out, U'\uFFFD');
  return out;
}

char32_t windows_1252_char(unsigned char byte) {
  return byte >= 0x80 && byte < 0xA0 ? char32_t(CP1252_HIGH[byte - 0x80]) : char32_t(byte);
}

std::optional<char> windows_1252_byte(char32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
  for (size_t i = 0; i < CP1252_HIGH.size(); ++i)
    if (CP1252_HIGH[i] == cp) return static_cast<char>(0x80 + i);
  return std::nullopt;
}

std::string windows_1252_to_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 4);
  const char* r = bytes.data();
  const char* const end = r + bytes.size();
  while (r < end) {
    // Replies are mostly ASCII markup: eight bytes at a time while they are.
    if (end - r >= 8) {
      uint64_t word;
      std::memcpy(&word, r, 8);
      if ((word & 0x8080808080808080ull) == 0) {
        out.append(r, 8);
        r += 8;
        continue;
      }
    }
    append_utf8(out, windows_1252_char(static_cast<unsigned char>(*r++)));
  }
  return out;
}

}  // namespace ov::util
