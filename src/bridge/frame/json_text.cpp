#include "bridge/frame/json_text.h"

#include <vector>

#include "util/hex.h"

namespace ov::bridge {
namespace {

// The code unit of a \uXXXX escape starting at text[at] (the backslash), or -1.
int escape_unit(std::string_view text, size_t at) {
  if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return -1;
  int unit = 0;
  for (size_t i = at + 2; i < at + 6; ++i) {
    int h = util::hex_digit_value(text[i]);
    if (h < 0) return -1;
    unit = unit * 16 + h;
  }
  return unit;
}

bool is_high(int unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low(int unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

struct LoneEscape {
  size_t at;  // offset of the backslash
  int unit;
};

struct Scan {
  size_t depth = 0;
  std::vector<LoneEscape> lone;
};

// One pass over the text: the deepest nesting outside strings, and where the lone surrogate
// escapes are inside them. Malformed text is left for the parser to refuse.
Scan scan(std::string_view text) {
  Scan result;
  size_t depth = 0;
  bool in_string = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (!in_string) {
      if (c == '"') {
        in_string = true;
      } else if (c == '[' || c == '{') {
        result.depth = std::max(result.depth, ++depth);
      } else if ((c == ']' || c == '}') && depth > 0) {
        --depth;
      }
      continue;
    }
    if (c == '"') {
      in_string = false;
    } else if (c == '\\') {
      int unit = escape_unit(text, i);
      if (unit < 0) {
        ++i;  // a two-character escape such as \" or \\ .
        continue;
      }
      if (is_high(unit) && is_low(escape_unit(text, i + 6))) {
        i += 11;  // a proper pair stays as it is
        continue;
      }
      if (is_high(unit) || is_low(unit)) result.lone.push_back({i, unit});
      i += 5;
    }
  }
  return result;
}

// A noncharacter that the text holds in neither of its JSON forms, to stand for the lone
// escapes while the parser runs. Noncharacters exist for exactly such internal use.
std::optional<char32_t> free_marker(std::string_view text) {
  for (char32_t cp = 0xFDD0; cp <= 0xFDEF; ++cp) {
    std::string utf8 = {static_cast<char>(0xEF), static_cast<char>(0xB7), static_cast<char>(0x80 + (cp - 0xFDC0))};
    if (text.find(utf8) != std::string_view::npos) continue;
    bool escaped = false;
    for (size_t at = text.find("\\u"); at != std::string_view::npos && !escaped; at = text.find("\\u", at + 1))
      escaped = escape_unit(text, at) == static_cast<int>(cp);
    if (!escaped) return cp;
  }
  return std::nullopt;
}

std::string marker_utf8(char32_t cp) {
  return {static_cast<char>(0xEF), static_cast<char>(0xB7), static_cast<char>(0x80 + (cp - 0xFDC0))};
}

// The text with every lone escape \uDXXX written as \u<marker> followed by its four hex digits.
std::string mark_lone_escapes(std::string_view text, const std::vector<LoneEscape>& lone, char32_t marker) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() + lone.size() * 4);
  size_t copied = 0;
  for (const auto& e : lone) {
    out.append(text.substr(copied, e.at - copied));
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += hex[(marker >> shift) & 0xF];
    for (int shift = 12; shift >= 0; shift -= 4) out += hex[(e.unit >> shift) & 0xF];
    copied = e.at + 6;
  }
  out.append(text.substr(copied));
  return out;
}

// Replaces each marker and the four hex digits after it by the WTF-8 bytes of that unit.
std::string unmark(const std::string& s, const std::string& marker) {
  if (s.find(marker) == std::string::npos) return s;
  std::string out;
  size_t i = 0;
  while (i < s.size()) {
    if (s.compare(i, marker.size(), marker) == 0 && i + marker.size() + 4 <= s.size()) {
      int unit = escape_unit("\\u" + s.substr(i + marker.size(), 4), 0);
      out += static_cast<char>(0xE0 | (unit >> 12));
      out += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (unit & 0x3F));
      i += marker.size() + 4;
    } else {
      out += s[i++];
    }
  }
  return out;
}

// `value` with every text in it, member names included, passed through `change`.
template <class Change>
Json map_texts(const Json& value, const Change& change) {
  if (value.is_string()) return change(value.get_ref<const std::string&>());
  if (value.is_array()) {
    Json out = Json::array();
    for (const auto& item : value) out.push_back(map_texts(item, change));
    return out;
  }
  if (value.is_object()) {
    Json out = Json::object();
    for (const auto& [key, item] : value.items()) out[change(key)] = map_texts(item, change);
    return out;
  }
  return value;
}

Json unmark_all(const Json& value, const std::string& marker) {
  return map_texts(value, [&](const std::string& s) { return unmark(s, marker); });
}

void set_error(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}


// True at the three bytes of a surrogate code point written as UTF-8 (WTF-8).
bool surrogate_at(const std::string& s, size_t i) {
  return i + 2 < s.size() && static_cast<unsigned char>(s[i]) == 0xED && (static_cast<unsigned char>(s[i + 1]) & 0xE0) == 0xA0 &&
         (static_cast<unsigned char>(s[i + 2]) & 0xC0) == 0x80;
}

bool text_holds_surrogate(const std::string& s) {
  for (size_t i = s.find('\xED'); i != std::string::npos; i = s.find('\xED', i + 1))
    if (surrogate_at(s, i)) return true;
  return false;
}

template <class Test>
bool any_text(const Json& value, const Test& test) {
  if (value.is_string()) return test(value.get_ref<const std::string&>());
  if (value.is_array()) {
    for (const auto& item : value)
      if (any_text(item, test)) return true;
  } else if (value.is_object()) {
    for (const auto& [key, item] : value.items())
      if (test(key) || any_text(item, test)) return true;
  }
  return false;
}

bool holds_surrogate(const Json& value) { return any_text(value, text_holds_surrogate); }

bool holds_text(const Json& value, const std::string& needle) {
  return any_text(value, [&](const std::string& s) { return s.find(needle) != std::string::npos; });
}

// The reverse of unmark: each surrogate's bytes become the marker and four hex digits.
std::string mark(const std::string& s, const std::string& marker) {
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < s.size();) {
    if (!surrogate_at(s, i)) {
      out += s[i++];
      continue;
    }
    int unit = 0xD000 | ((static_cast<unsigned char>(s[i + 1]) & 0x3F) << 6) | (static_cast<unsigned char>(s[i + 2]) & 0x3F);
    out += marker;
    for (int shift = 12; shift >= 0; shift -= 4) out += hex[(unit >> shift) & 0xF];
    i += 3;
  }
  return out;
}

Json mark_all(const Json& value, const std::string& marker) {
  return map_texts(value, [&](const std::string& s) { return mark(s, marker); });
}

// In serialised JSON, each marker and its four hex digits become the \u escape they stand for.
std::string escape_marks(const std::string& text, const std::string& marker) {
  std::string out;
  size_t from = 0;
  for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, from)) {
    out.append(text, from, at - from);
    out += "\\u";
    out.append(text, at + marker.size(), 4);
    from = at + marker.size() + 4;
  }
  out.append(text, from);
  return out;
}
}  // namespace

std::optional<Json> parse_json_text(std::string_view text, std::string* error, size_t max_depth) {
  Scan found = scan(text);
  if (found.depth > max_depth) {
    set_error(error, "nested more than " + std::to_string(max_depth) + " levels deep");
    return std::nullopt;
  }
  std::optional<char32_t> marker;
  std::string marked;
  if (!found.lone.empty()) {
    marker = free_marker(text);
    if (!marker) {
      set_error(error, "unsupported characters");
      return std::nullopt;
    }
    marked = mark_lone_escapes(text, found.lone, *marker);
    text = marked;
  }
  Json value = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) {
    set_error(error, "not valid JSON");
    return std::nullopt;
  }
  if (marker) return unmark_all(value, marker_utf8(*marker));
  return value;
}

std::string dump_json(const Json& value) {
  if (!holds_surrogate(value)) return value.dump(-1, ' ', false, Json::error_handler_t::replace);
  std::optional<char32_t> marker;
  for (char32_t cp = 0xFDD0; cp <= 0xFDEF && !marker; ++cp)
    if (!holds_text(value, marker_utf8(cp))) marker = cp;
  if (!marker) return value.dump(-1, ' ', false, Json::error_handler_t::replace);
  const std::string marker_text = marker_utf8(*marker);
  std::string text = mark_all(value, marker_text).dump(-1, ' ', false, Json::error_handler_t::replace);
  return escape_marks(text, marker_text);
}

}  // namespace ov::bridge
