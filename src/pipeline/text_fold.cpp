#include "pipeline/text_fold.h"

#include <cstdint>

#include "util/text.h"
#include "util/utf8.h"

namespace ov::pipeline {
namespace {

constexpr char32_t kInvalidBase = 0xDC00;

// Simple (one-to-one) lower-case mapping of the scripts a ledger name plausibly uses.
char32_t lower_char(char32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
  if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 32;  // Latin-1 capitals
  if (c >= 0x100 && c <= 0x17F) {                            // Latin Extended-A
    if (c == 0x130) return 'i';
    if (c == 0x178) return 0xFF;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c % 2 == 1) ? c + 1 : c;
    if (c == 0x138 || c == 0x149 || c == 0x17F) return c;
    return (c % 2 == 0) ? c + 1 : c;
  }
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;  // Greek capitals
  if (c == 0x386) return 0x3AC;
  if (c >= 0x388 && c <= 0x38A) return c + 37;
  if (c == 0x38C) return 0x3CC;
  if (c == 0x38E || c == 0x38F) return c + 63;
  if (c >= 0x410 && c <= 0x42F) return c + 32;  // Cyrillic
  if (c >= 0x400 && c <= 0x40F) return c + 80;
  if (c >= 0x460 && c <= 0x4FF && !(c >= 0x482 && c <= 0x489)) {
    if (c == 0x4C0) return 0x4CF;
    if (c >= 0x4C1 && c <= 0x4CE) return (c % 2 == 1) ? c + 1 : c;
    return (c % 2 == 0) ? c + 1 : c;
  }
  if (c >= 0x1E00 && c <= 0x1EFF && !(c >= 0x1E96 && c <= 0x1E9F))  // Latin Extended Additional
    return (c % 2 == 0) ? c + 1 : c;
  if (c >= 0xFF21 && c <= 0xFF3A) return c + 32;  // full-width A to Z
  if (c == 0x212A) return 'k';                    // Kelvin sign
  if (c == 0x212B) return 0xE5;                   // Angstrom sign
  return c;
}

}  // namespace

size_t decode_char(std::string_view s, size_t i, char32_t* c) {
  util::Utf8Char ch = util::decode_utf8(s, i);
  *c = ch.valid ? ch.cp : kInvalidBase + static_cast<uint8_t>(s[i]);
  return ch.length;
}

std::string fold_lower(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    unsigned char byte = static_cast<unsigned char>(s[i]);
    if (byte < 0x80) {  // the common case, kept cheap
      out.push_back((byte >= 'A' && byte <= 'Z') ? char(byte + 32) : char(byte));
      ++i;
      continue;
    }
    char32_t c;
    size_t n = decode_char(s, i, &c);
    char32_t lower = lower_char(c);
    if (lower == c)
      out.append(s.substr(i, n));
    else
      util::append_utf8(out, lower);
    i += n;
  }
  return out;
}

std::string name_key(std::string_view name) { return fold_lower(util::trim_spaces(name)); }

size_t char_count(std::string_view s) {
  size_t count = 0;
  for (size_t i = 0; i < s.size(); ++count) {
    char32_t c;
    i += decode_char(s, i, &c);
  }
  return count;
}

}  // namespace ov::pipeline
