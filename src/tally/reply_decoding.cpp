#include "tally/reply_decoding.h"

#include <algorithm>
#include <cstdint>

#include "util/text.h"

namespace ov::tally {
namespace {

constexpr uint64_t kPastUnicode = 0x110000;

bool is_dropped_control(unsigned char c) { return c < 0x20 && c != '\t' && c != '\n' && c != '\r'; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Recognises numeric character references in the text being written out, character by
// character, and takes back the ones whose value XML forbids. Fed with the output rather than
// the input, so that a reference which only forms once control characters are gone is seen
// too (the two sanitizing steps apply in order).
class RefStripper {
 public:
  explicit RefStripper(std::string& out) : out_(out) {}

  bool idle() const { return state_ == State::none; }

  void feed(char c) {
    out_ += c;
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
        if (hex_value(c) >= 0) {
          state_ = State::hex;
          add_digit(hex_value(c), 16);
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
    start_ = out_.size() - 1;
    value_ = 0;
  }
  void add_digit(int d, int base) { value_ = std::min<uint64_t>(value_ * uint64_t(base) + uint64_t(d), kPastUnicode); }
  void finish(char c) {
    if (c == ';' && state_ != State::hex_start && !_valid_xml_codepoint(char32_t(value_))) out_.resize(start_);
    state_ = State::none;
  }

  std::string& out_;
  State state_ = State::none;
  size_t start_ = 0;  // where the '&' of the reference being read sits in out_
  uint64_t value_ = 0;
};

std::string clean(std::string_view text, bool drop_controls) {
  std::string out;
  out.reserve(text.size());
  RefStripper refs(out);
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    if (refs.idle()) {
      // Copy the run up to the next byte that needs a look.
      size_t j = i;
      while (j < n && text[j] != '&' && !(drop_controls && is_dropped_control(static_cast<unsigned char>(text[j])))) ++j;
      out.append(text.data() + i, j - i);
      i = j;
      if (i == n) break;
    }
    const char c = text[i++];
    if (drop_controls && is_dropped_control(static_cast<unsigned char>(c))) continue;
    refs.feed(c);
  }
  return out;
}

bool has_single_root(const pugi::xml_document& doc) {
  int elements = 0;
  for (pugi::xml_node child : doc.children()) {
    if (child.type() == pugi::node_element) ++elements;
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) return false;
  }
  return elements == 1;
}

constexpr unsigned kParseOptions = pugi::parse_default;

}  // namespace

bool _valid_xml_codepoint(char32_t cp) {
  return cp == 9 || cp == 10 || cp == 13 || (cp >= 0x20 && cp <= 0xD7FF) || (cp >= 0xE000 && cp <= 0xFFFD) ||
         (cp >= 0x10000 && cp <= 0x10FFFF);
}

std::string _decode(std::string_view bytes) {
  if (util::is_valid_utf8(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 4);
  for (unsigned char b : bytes) {
    if (b < 0x80) {
      out += char(b);
    } else {
      out += char(0xC0 | (b >> 6));
      out += char(0x80 | (b & 0x3F));
    }
  }
  return out;
}

std::string _sanitize(std::string_view text) { return clean(text, true); }

std::string _strip_invalid_refs(std::string_view text) { return clean(text, false); }

std::unique_ptr<ParsedReply> _parse(std::string_view text) {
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
