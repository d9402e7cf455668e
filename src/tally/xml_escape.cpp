#include "tally/xml_escape.h"

#include <cstdint>

namespace ov::tally {
namespace {

// One character of outgoing text as read from UTF-8 bytes. Surrogate code points encoded as
// three bytes (which a lone "\uD800" in JSON becomes) are decoded like any other character so
// that the forbidden class can drop them; any other malformed byte is `invalid`.
struct Scanned {
  char32_t cp = 0;
  size_t length = 1;
  bool invalid = false;
};

Scanned scan_char(std::string_view s, size_t i) {
  auto b = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  const uint8_t c = b(i);
  if (c < 0x80) return {c, 1, false};
  size_t n;
  uint8_t lo = 0x80, hi = 0xBF;
  char32_t cp;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2, cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3, cp = c & 0x0F;
    if (c == 0xE0) lo = 0xA0;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4, cp = c & 0x07;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return {0, 1, true};
  }
  if (i + n > s.size() || b(i + 1) < lo || b(i + 1) > hi) return {0, 1, true};
  for (size_t k = 1; k < n; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return {0, 1, true};
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  return {cp, n, false};
}

bool is_outgoing_control(char32_t cp) {
  return (cp <= 0x08) || cp == 0x0B || cp == 0x0C || (cp >= 0x0E && cp <= 0x1F) || cp == 0x7F;
}

bool is_forbidden(char32_t cp) { return (cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFFFE || cp == 0xFFFF; }

void append_escaped(std::string& out, std::string_view value, bool quote_too) {
  out.reserve(out.size() + value.size() + value.size() / 8);
  for (size_t i = 0; i < value.size();) {
    const Scanned ch = scan_char(value, i);
    const std::string_view bytes = value.substr(i, ch.length);
    i += ch.length;
    if (ch.invalid) {
      out += "\xEF\xBF\xBD";  // TallyPrime must always receive valid UTF-8
      continue;
    }
    switch (ch.cp) {
      case '&': out += "&amp;"; continue;
      case '<': out += "&lt;"; continue;
      case '>': out += "&gt;"; continue;
      case '\n': out += ' '; continue;
      case '\r': continue;
      case '"':
        if (quote_too) {
          out += "&quot;";
          continue;
        }
        break;
      default:
        if (is_outgoing_control(ch.cp) || is_forbidden(ch.cp)) continue;
    }
    out.append(bytes);
  }
}

}  // namespace

std::string escape_xml(std::string_view value) {
  std::string out;
  append_escaped(out, value, false);
  return out;
}

std::string escape_xml_attribute(std::string_view value) {
  std::string out;
  append_escaped(out, value, true);
  return out;
}

bool needs_cleaning(std::string_view value) {
  for (size_t i = 0; i < value.size();) {
    const Scanned ch = scan_char(value, i);
    if (ch.invalid || is_outgoing_control(ch.cp) || is_forbidden(ch.cp)) return true;
    i += ch.length;
  }
  return false;
}

}  // namespace ov::tally
