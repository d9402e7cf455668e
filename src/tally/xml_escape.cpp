#include "tally/xml_escape.h"

#include <cstdint>

#include "util/utf8.h"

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
  util::Utf8Char ch = util::decode_utf8(s, i, /*allow_surrogates=*/true);
  return {ch.cp, ch.length, !ch.valid};
}

constexpr char32_t kNextLine = 0x85;  // the C1 line break

// The C0 and C1 control characters other than tab and the line breaks, and DEL.
bool is_outgoing_control(char32_t cp) {
  return (cp <= 0x08) || cp == 0x0B || cp == 0x0C || (cp >= 0x0E && cp <= 0x1F) ||
         (cp >= 0x7F && cp <= 0x9F && cp != kNextLine);
}

bool is_forbidden(char32_t cp) { return (cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFFFE || cp == 0xFFFF; }

enum class Escape { none, markup, markup_and_quote };

void append_escaped(std::string& out, std::string_view value, Escape escape) {
  const bool markup = escape != Escape::none;
  const bool quote_too = escape == Escape::markup_and_quote;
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
      case '&':
        if (!markup) break;
        out += "&amp;";
        continue;
      case '<':
        if (!markup) break;
        out += "&lt;";
        continue;
      case '>':
        if (!markup) break;
        out += "&gt;";
        continue;
      case '\n':
      case kNextLine: out += ' '; continue;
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
  append_escaped(out, value, Escape::markup);
  return out;
}

std::string clean_text(std::string_view value) {
  std::string out;
  append_escaped(out, value, Escape::none);
  return out;
}

std::string escape_xml_attribute(std::string_view value) {
  std::string out;
  append_escaped(out, value, Escape::markup_and_quote);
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
