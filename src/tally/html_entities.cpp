#include "tally/html_entities.h"

#include <algorithm>
#include <cstdint>

#include "util/hex.h"
#include "util/text.h"

namespace ov::tally {
namespace {

struct NamedReference {
  std::string_view name;  // without the leading '&'; with ';' except for the legacy forms
  std::string_view value;
};

struct RemappedReference {
  char32_t code;
  std::string_view value;
};

#include "tally/html_entity_table.inc"

constexpr size_t kMaxNameLength = 32;  // code points of a name the standard's pattern reads
constexpr uint64_t kPastUnicode = 0x110000;

const NamedReference* find_named(std::string_view name) {
  auto it = std::lower_bound(std::begin(kNamedReferences), std::end(kNamedReferences), name,
                             [](const NamedReference& r, std::string_view n) { return r.name < n; });
  return it != std::end(kNamedReferences) && it->name == name ? &*it : nullptr;
}

void append_numeric(std::string& out, uint64_t code) {
  for (const auto& r : kRemappedReferences) {
    if (r.code == code) {
      out += r.value;
      return;
    }
  }
  if ((code >= 0xD800 && code <= 0xDFFF) || code >= kPastUnicode) {
    out += "\xEF\xBF\xBD";
    return;
  }
  if (std::binary_search(std::begin(kDroppedCodePoints), std::end(kDroppedCodePoints), char32_t(code))) return;
  util::append_utf8(out, char32_t(code));
}

// Reads "#123;" / "#x1F;" (the ';' optional) after an '&' at text[i]; returns the end, or i
// when no digits follow.
size_t resolve_numeric(std::string_view text, size_t i, std::string& out) {
  size_t p = i + 2;  // past "&#"
  const bool hex = p < text.size() && (text[p] == 'x' || text[p] == 'X');
  if (hex) ++p;
  const size_t digits_start = p;
  uint64_t code = 0;
  for (; p < text.size(); ++p) {
    const int d = util::digit_value(text[p], hex ? 16 : 10);
    if (d < 0) break;
    code = std::min<uint64_t>(code * (hex ? 16 : 10) + uint64_t(d), kPastUnicode);
  }
  if (p == digits_start) return i;
  if (p < text.size() && text[p] == ';') ++p;
  append_numeric(out, code);
  return p;
}

bool ends_name(char c) { return c == '\t' || c == '\n' || c == '\f' || c == ' ' || c == '<' || c == '&' || c == '#' || c == ';'; }

// Reads a named reference after an '&' at text[i]: up to 32 code points of name and an
// optional ';'. Returns the end, or i when no character of a name follows.
size_t resolve_named(std::string_view text, size_t i, std::string& out) {
  size_t p = i + 1;
  for (size_t count = 0; p < text.size() && count < kMaxNameLength && !ends_name(text[p]); ++count) {
    ++p;
    while (p < text.size() && (static_cast<uint8_t>(text[p]) & 0xC0) == 0x80) ++p;  // rest of a UTF-8 character
  }
  if (p == i + 1) return i;
  if (p < text.size() && text[p] == ';') ++p;
  const std::string_view name = text.substr(i + 1, p - i - 1);
  if (const auto* r = find_named(name)) {
    out += r->value;
    return p;
  }
  for (size_t len = name.size() - 1; len >= 2; --len) {
    if (const auto* r = find_named(name.substr(0, len))) {
      out += r->value;
      out += name.substr(len);
      return p;
    }
  }
  out += '&';
  out += name;
  return p;
}

}  // namespace

std::string resolve_html_references(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const size_t amp = text.find('&', i);
    if (amp == std::string_view::npos) break;
    out.append(text.substr(i, amp - i));
    size_t end = amp;
    if (amp + 1 < text.size() && text[amp + 1] == '#')
      end = resolve_numeric(text, amp, out);
    else
      end = resolve_named(text, amp, out);
    if (end == amp) {
      out += '&';
      end = amp + 1;
    }
    i = end;
  }
  out.append(text.substr(i));
  return out;
}

}  // namespace ov::tally
