#include "tally/reply_decoding.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

#include "tally/reserved_marks.h"
#include "util/encodings.h"
#include "util/hex.h"
#include "util/utf8.h"

namespace ov::tally {
namespace {

constexpr uint64_t kPastUnicode = 0x110000;

bool is_dropped_control(unsigned char c) { return c < 0x20 && c != '\t' && c != '\n' && c != '\r'; }

// Length of the well-formed multi-byte UTF-8 sequence at p[i], or 0 (no overlongs, no
// surrogates, nothing past U+10FFFF).
size_t multibyte_length(const unsigned char* p, size_t i, size_t n) {
  util::Utf8Char ch = util::decode_utf8(std::string_view(reinterpret_cast<const char*>(p), n), i);
  return ch.valid ? ch.length : 0;
}

// UTF-8 validation that skips ASCII eight bytes at a time: replies are mostly ASCII markup.
bool is_utf8(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const size_t n = s.size();
  size_t i = 0;
  while (i < n) {
    if (i + 8 <= n) {
      uint64_t word;
      std::memcpy(&word, p + i, 8);
      if ((word & 0x8080808080808080ull) == 0) {
        i += 8;
        continue;
      }
    }
    if (p[i] < 0x80) {
      ++i;
      continue;
    }
    const size_t len = multibyte_length(p, i, n);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

// Recognises numeric character references in the text as it is written out, character by
// character, and takes back the ones whose value XML forbids; one to a control character
// becomes its reserved mark. Fed with the output rather than
// the input, so that a reference which only forms once control characters are gone is seen
// too (the two sanitizing steps apply in order).
class RefStripper {
 public:
  RefStripper(char* buffer, size_t& written) : buf_(buffer), w_(written) {}

  bool idle() const { return state_ == State::none; }

  void feed(char c) {
    buf_[w_++] = c;
    switch (state_) {
      case State::none:
        break;
      case State::amp:
        state_ = c == '#' ? State::hash : State::none;
        break;
      case State::hash:
        if (c == 'x') {
          state_ = State::hex_start;
        } else if (c >= '0' && c <= '9') {
          state_ = State::dec;
          add_digit(c - '0', 10);
        } else {
          state_ = State::none;
        }
        break;
      case State::hex_start:
      case State::hex:
        if (util::hex_digit_value(c) >= 0) {
          state_ = State::hex;
          add_digit(util::hex_digit_value(c), 16);
        } else {
          finish(c);
        }
        break;
      case State::dec:
        if (c >= '0' && c <= '9')
          add_digit(c - '0', 10);
        else
          finish(c);
        break;
    }
    if (c == '&') start();
  }

 private:
  enum class State { none, amp, hash, hex_start, hex, dec };

  void start() {
    state_ = State::amp;
    start_ = w_ - 1;
    value_ = 0;
  }
  void add_digit(int d, int base) { value_ = std::min<uint64_t>(value_ * uint64_t(base) + uint64_t(d), kPastUnicode); }
  void finish(char c) {
    if (c == ';' && state_ != State::hex_start && !valid_xml_codepoint(char32_t(value_))) {
      w_ = start_;
      // The reference took at least four bytes ("&#4;"), so the mark fits where it stood.
      if (value_ < 0x20) {
        write_reserved_mark(buf_ + w_, static_cast<unsigned>(value_));
        w_ += 3;
      }
    }
    state_ = State::none;
  }

  char* buf_;
  size_t& w_;  // bytes of buf_ written so far
  State state_ = State::none;
  size_t start_ = 0;  // where the '&' of the reference being read sits
  uint64_t value_ = 0;
};

// Bytes that end a run which can be copied unseen: '&' and, when dropping them, controls and
// the first byte of a reserved mark.
struct RunEnds {
  bool table[256] = {};
  explicit RunEnds(bool controls) {
    table[static_cast<unsigned char>('&')] = true;
    for (int c = 0; c < 0x20 && controls; ++c) table[c] = is_dropped_control(static_cast<unsigned char>(c));
    table[0xEF] = controls;
  }
};

// Cleans `s` in place: the output is never longer than what has been read.
void clean(std::string& s, bool drop_controls) {
  static const RunEnds with_controls(true), refs_only(false);
  const bool* ends = drop_controls ? with_controls.table : refs_only.table;
  char* d = s.data();
  const size_t n = s.size();
  size_t r = 0, w = 0;
  RefStripper refs(d, w);
  while (r < n) {
    if (refs.idle()) {
      size_t j = r;
      while (j < n && !ends[static_cast<unsigned char>(d[j])]) ++j;
      if (w != r) std::memmove(d + w, d + r, j - r);
      w += j - r;
      r = j;
      if (r == n) break;
    }
    if (drop_controls) {
      // A mark the reply wrote itself would read as a reference that was never there.
      if (size_t mark = reserved_mark_at(std::string_view(d, n), r)) {
        r += mark;
        continue;
      }
      if (is_dropped_control(static_cast<unsigned char>(d[r]))) {
        ++r;
        continue;
      }
    }
    refs.feed(d[r++]);
  }
  s.resize(w);
}

// UTF-16 by its byte order mark or, without one, by where the zero bytes stand: a reply is
// mostly ASCII markup, whose high bytes are zero, so in the first units nearly every other byte
// is zero, the odd ones for little-endian, the even ones for big-endian. UTF-8 and Windows-1252
// text has no such pattern.
std::optional<util::ByteOrder> utf16_order(std::string_view bytes) {
  if (bytes.starts_with("\xFF\xFE")) return util::ByteOrder::little_endian;
  if (bytes.starts_with("\xFE\xFF")) return util::ByteOrder::big_endian;
  constexpr size_t kLooked = 512;  // bytes looked at
  const size_t units = std::min(bytes.size(), kLooked) / 2;
  if (units < 2) return std::nullopt;
  size_t even = 0, odd = 0;  // zero bytes at even and at odd offsets
  for (size_t u = 0; u < units; ++u) {
    even += bytes[2 * u] == '\0';
    odd += bytes[2 * u + 1] == '\0';
  }
  if (2 * odd >= units && 8 * even <= odd) return util::ByteOrder::little_endian;
  if (2 * even >= units && 8 * odd <= even) return util::ByteOrder::big_endian;
  return std::nullopt;
}

bool has_single_root(const pugi::xml_document& doc) {
  int elements = 0;
  for (pugi::xml_node child : doc.children()) {
    if (child.type() == pugi::node_element) ++elements;
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) return false;
  }
  return elements == 1;
}

// A text of blanks alone is a value too (" " goes back as " ", not as an empty element).
constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_ws_pcdata_single;

}  // namespace

bool valid_xml_codepoint(char32_t cp) {
  return cp == 9 || cp == 10 || cp == 13 || (cp >= 0x20 && cp <= 0xD7FF) || (cp >= 0xE000 && cp <= 0xFFFD) ||
         (cp >= 0x10000 && cp <= 0x10FFFF);
}

std::string decode(std::string bytes) {
  if (std::optional<util::ByteOrder> order = utf16_order(bytes)) {
    const bool bom = bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF");
    return util::utf16_to_utf8(std::string_view(bytes).substr(bom ? 2 : 0), *order);
  }
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.erase(0, 3);
  if (is_utf8(bytes)) return bytes;
  return util::windows_1252_to_utf8(bytes);
}

std::string sanitize(std::string text) {
  clean(text, true);
  return text;
}

std::string strip_invalid_refs(std::string text) {
  clean(text, false);
  return text;
}

std::unique_ptr<ParsedReply> parse(std::string_view text) {
  auto parsed = std::make_unique<ParsedReply>();
  // A fragment parse keeps stray top-level text, so that a reply which is not one document can
  // be told apart and wrapped.
  auto result = parsed->doc.load_buffer(text.data(), text.size(), kParseOptions | pugi::parse_fragment, pugi::encoding_utf8);
  if (result && has_single_root(parsed->doc)) return parsed;

  std::string wrapped;
  wrapped.reserve(text.size() + 13);
  wrapped.append("<ROOT>").append(text).append("</ROOT>");
  parsed->doc.reset();
  result = parsed->doc.load_buffer(wrapped.data(), wrapped.size(), kParseOptions, pugi::encoding_utf8);
  if (result && has_single_root(parsed->doc)) return parsed;
  return nullptr;
}

}  // namespace ov::tally
