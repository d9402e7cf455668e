#include "voucher/spaces.h"

#include <cstdint>

namespace ov::voucher {

std::size_t space_length_at(std::string_view s, std::size_t i) {
  auto byte = [&](std::size_t k) { return k < s.size() ? static_cast<uint8_t>(s[k]) : uint8_t{0}; };
  const uint8_t c = byte(i);
  if ((c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20)) return 1;
  if (c == 0xC2) return (byte(i + 1) == 0x85 || byte(i + 1) == 0xA0) ? 2 : 0;  // NEL, no-break space
  if (c == 0xE1) return (byte(i + 1) == 0x9A && byte(i + 2) == 0x80) ? 3 : 0;  // U+1680
  if (c == 0xE3) return (byte(i + 1) == 0x80 && byte(i + 2) == 0x80) ? 3 : 0;  // ideographic space
  if (c != 0xE2) return 0;
  const uint8_t c1 = byte(i + 1), c2 = byte(i + 2);
  if (c1 == 0x80 && ((c2 >= 0x80 && c2 <= 0x8A) || c2 == 0xA8 || c2 == 0xA9 || c2 == 0xAF)) return 3;
  if (c1 == 0x81 && c2 == 0x9F) return 3;  // medium mathematical space
  return 0;
}

std::string_view trim_spaces(std::string_view s) {
  std::size_t begin = 0;
  while (begin < s.size()) {
    const std::size_t n = space_length_at(s, begin);
    if (n == 0) break;
    begin += n;
  }
  std::size_t end = s.size();
  // Every multi-byte space ends in a continuation byte, so step back over the candidates.
  while (end > begin) {
    std::size_t found = 0;
    for (std::size_t len = 1; len <= 3 && len <= end - begin; ++len)
      if (space_length_at(s, end - len) == len) found = len;
    if (found == 0) break;
    end -= found;
  }
  return s.substr(begin, end - begin);
}

}  // namespace ov::voucher
