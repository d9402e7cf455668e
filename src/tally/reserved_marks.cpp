#include "tally/reserved_marks.h"

namespace ov::tally {
namespace {

// U+FDD0..U+FDEF in UTF-8: EF B7 90..AF.
constexpr unsigned char kLead = 0xEF, kSecond = 0xB7, kThirdFirst = 0x90, kThirdLast = 0xAF;

}  // namespace

void write_reserved_mark(char* out, unsigned control) {
  out[0] = static_cast<char>(kLead);
  out[1] = static_cast<char>(kSecond);
  out[2] = static_cast<char>(kThirdFirst + (control & 0x1F));
}

size_t reserved_mark_at(std::string_view s, size_t i) {
  if (i + 3 > s.size()) return 0;
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[i + k]); };
  return b(0) == kLead && b(1) == kSecond && b(2) >= kThirdFirst && b(2) <= kThirdLast ? 3 : 0;
}

std::string without_reserved_marks(std::string text) {
  size_t at = text.find(static_cast<char>(kLead));
  if (at == std::string::npos) return text;
  size_t w = at;
  for (size_t r = at; r < text.size();) {
    if (size_t mark = reserved_mark_at(text, r)) {
      r += mark;
      continue;
    }
    text[w++] = text[r++];
  }
  text.resize(w);
  return text;
}

std::string with_mark_references(std::string xml) {
  size_t at = xml.find(static_cast<char>(kLead));
  if (at == std::string::npos) return xml;
  std::string out(xml, 0, at);
  out.reserve(xml.size() + 8);
  for (size_t r = at; r < xml.size();) {
    if (reserved_mark_at(xml, r)) {
      out += "&#" + std::to_string(static_cast<unsigned char>(xml[r + 2]) - kThirdFirst) + ";";
      r += 3;
      continue;
    }
    out += xml[r++];
  }
  return out;
}

}  // namespace ov::tally
