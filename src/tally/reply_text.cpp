#include "tally/reply_text.h"

#include <climits>
#include <algorithm>
#include <cstdint>

#include "tally/reply_decoding.h"
#include "util/hex.h"
#include "util/text.h"

namespace ov::tally {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// End of the opening tag whose name ends at `p` (just past "<RESULT"): the position after its
// '>', with `self_closing` set for "/>"; npos when the tag never closes.
size_t end_of_opening_tag(std::string_view raw, size_t p, bool& self_closing) {
  char quote = 0;
  for (; p < raw.size(); ++p) {
    const char c = raw[p];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      self_closing = raw[p - 1] == '/';
      return p + 1;
    }
  }
  return std::string_view::npos;
}

// Reads "&...;" at text[i] as an XML reference; appends what it stands for and returns the
// end, or returns i when it is not one.
size_t resolve_reference(std::string_view text, size_t i, std::string& out) {
  static constexpr std::pair<std::string_view, char> kEntities[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  const std::string_view rest = text.substr(i);
  for (const auto& [name, c] : kEntities) {
    if (rest.substr(0, name.size()) == name) {
      out += c;
      return i + name.size();
    }
  }
  if (rest.size() < 4 || rest[1] != '#') return i;
  const bool hex = rest[2] == 'x';
  size_t p = hex ? 3 : 2;
  const size_t digits_start = p;
  uint64_t code = 0;
  for (; p < rest.size(); ++p) {
    const char c = rest[p];
    const int d = util::digit_value(c, hex ? 16 : 10);
    if (d < 0) break;
    code = std::min<uint64_t>(code * (hex ? 16 : 10) + uint64_t(d), 0x110000);
  }
  if (p == digits_start || p >= rest.size() || rest[p] != ';' || !valid_xml_codepoint(char32_t(code))) return i;
  util::append_utf8(out, char32_t(code));
  return i + p + 1;
}

}  // namespace

std::optional<std::string_view> first_result_content(std::string_view raw) {
  static constexpr std::string_view kOpen = "<RESULT", kClose = "</RESULT>";
  for (size_t at = raw.find(kOpen); at != std::string_view::npos; at = raw.find(kOpen, at + 1)) {
    const size_t name_end = at + kOpen.size();
    if (name_end >= raw.size()) return std::nullopt;
    const char next = raw[name_end];
    if (next != '>' && next != '/' && !is_space(next)) continue;  // another tag, such as <RESULTS>
    bool self_closing = false;
    const size_t content = end_of_opening_tag(raw, name_end, self_closing);
    if (content == std::string_view::npos) return std::nullopt;
    if (self_closing) return std::string_view();
    const size_t close = raw.find(kClose, content);
    if (close == std::string_view::npos) return std::nullopt;
    return raw.substr(content, close - content);
  }
  return std::nullopt;
}

std::string resolve_xml_references(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const size_t amp = text.find('&', i);
    if (amp == std::string_view::npos) {
      out.append(text.substr(i));
      break;
    }
    out.append(text.substr(i, amp - i));
    const size_t end = resolve_reference(text, amp, out);
    if (end == amp) {
      out += '&';
      i = amp + 1;
    } else {
      i = end;
    }
  }
  return out;
}

long long read_count(std::string_view raw, std::string_view tag) {
  constexpr uint64_t kLimit = uint64_t(LLONG_MAX) + 1;  // the magnitude of LLONG_MIN
  const std::string open = "<" + std::string(tag) + ">";
  const std::string close = "</" + std::string(tag) + ">";
  for (size_t at = raw.find(open); at != std::string_view::npos; at = raw.find(open, at + 1)) {
    size_t p = at + open.size();
    while (p < raw.size() && is_space(raw[p])) ++p;
    const bool negative = p < raw.size() && raw[p] == '-';
    if (negative) ++p;
    const size_t digits_start = p;
    uint64_t value = 0;
    for (; p < raw.size() && is_digit(raw[p]); ++p)
      value = value > kLimit / 10 ? kLimit : std::min<uint64_t>(value * 10 + uint64_t(raw[p] - '0'), kLimit);
    if (p == digits_start) continue;
    while (p < raw.size() && is_space(raw[p])) ++p;
    if (raw.substr(p, close.size()) != close) continue;
    if (negative) return value >= kLimit ? LLONG_MIN : -static_cast<long long>(value);
    return value >= kLimit ? LLONG_MAX : static_cast<long long>(value);
  }
  return 0;
}

std::vector<std::string_view> line_error_stretches(std::string_view raw) {
  static constexpr std::string_view kOpen = "<LINEERROR>", kClose = "</LINEERROR>";
  std::vector<std::string_view> stretches;
  size_t at = raw.find(kOpen);
  while (at != std::string_view::npos) {
    const size_t content = at + kOpen.size();
    const size_t close = raw.find(kClose, content);
    if (close == std::string_view::npos) break;
    stretches.push_back(raw.substr(content, close - content));
    at = raw.find(kOpen, close + kClose.size());
  }
  return stretches;
}

std::string first_characters(std::string_view text, size_t count) {
  size_t p = 0, seen = 0;
  while (p < text.size()) {
    if ((static_cast<unsigned char>(text[p]) & 0xC0) != 0x80) {
      if (seen == count) break;
      ++seen;
    }
    ++p;
  }
  return std::string(text.substr(0, p));
}

}  // namespace ov::tally
