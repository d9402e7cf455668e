#include "repair/ini_codec.h"

#include "util/encodings.h"
#include "util/text.h"
#include "util/utf8.h"

namespace ov::repair {
namespace {

bool is_utf16(IniEncoding e) { return e == IniEncoding::utf16le_bom || e == IniEncoding::utf16be_bom; }
size_t unit_size(IniEncoding e) { return is_utf16(e) ? 2 : 1; }

// The code unit at byte offset `at` (which must leave a whole unit).
char16_t unit_at(std::string_view s, size_t at, IniEncoding e) {
  auto b = [&](size_t k) { return static_cast<char16_t>(static_cast<unsigned char>(s[k])); };
  if (e == IniEncoding::utf16le_bom) return static_cast<char16_t>(b(at) | b(at + 1) << 8);
  if (e == IniEncoding::utf16be_bom) return static_cast<char16_t>(b(at) << 8 | b(at + 1));
  return b(at);
}

void append_unit(std::string& out, char16_t u, IniEncoding e) {
  char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
  if (e == IniEncoding::utf16le_bom) {
    out += lo;
    out += hi;
  } else {
    out += hi;
    out += lo;
  }
}

}  // namespace

std::string_view encoding_name(IniEncoding e) {
  switch (e) {
    case IniEncoding::windows_1252: return "Windows-1252";
    case IniEncoding::utf16le_bom:
    case IniEncoding::utf16be_bom: return "UTF-16";
    default: return "UTF-8";
  }
}

std::string_view byte_order_mark(IniEncoding e) {
  switch (e) {
    case IniEncoding::utf8_bom: return "\xEF\xBB\xBF";
    case IniEncoding::utf16le_bom: return "\xFF\xFE";
    case IniEncoding::utf16be_bom: return "\xFE\xFF";
    default: return "";
  }
}

IniEncoding detect_encoding(std::string_view bytes) {
  if (bytes.starts_with("\xFF\xFE")) return IniEncoding::utf16le_bom;
  if (bytes.starts_with("\xFE\xFF")) return IniEncoding::utf16be_bom;
  if (bytes.starts_with("\xEF\xBB\xBF") && util::is_valid_utf8(bytes.substr(3))) return IniEncoding::utf8_bom;
  return util::is_valid_utf8(bytes) ? IniEncoding::utf8 : IniEncoding::windows_1252;
}

std::vector<RawLine> split_raw_lines(std::string_view body, IniEncoding e) {
  const size_t n = unit_size(e);
  std::vector<RawLine> lines;
  size_t start = 0, i = 0;
  while (i + n <= body.size()) {
    char16_t u = unit_at(body, i, e);
    if (u != u'\r' && u != u'\n') {
      i += n;
      continue;
    }
    size_t end = i + n;
    if (u == u'\r' && end + n <= body.size() && unit_at(body, end, e) == u'\n') end += n;
    lines.push_back({std::string(body.substr(start, i - start)), std::string(body.substr(i, end - i))});
    start = i = end;
  }
  if (start < body.size()) lines.push_back({std::string(body.substr(start)), {}});
  return lines;
}

std::string encode_ending(std::string_view ascii, IniEncoding e) {
  std::string out;
  for (char c : ascii) {
    if (is_utf16(e))
      append_unit(out, static_cast<char16_t>(c), e);
    else
      out += c;
  }
  return out;
}

std::string ending_as_ascii(std::string_view raw, IniEncoding e) {
  std::string out;
  for (size_t i = 0; i + unit_size(e) <= raw.size(); i += unit_size(e)) out += static_cast<char>(unit_at(raw, i, e));
  return out;
}

std::string decode_text(std::string_view bytes, IniEncoding e) {
  if (is_utf16(e))
    return util::utf16_to_utf8(bytes, e == IniEncoding::utf16le_bom ? util::ByteOrder::little_endian
                                                                    : util::ByteOrder::big_endian);
  if (e != IniEncoding::windows_1252) return util::sanitize_utf8(bytes);
  return util::windows_1252_to_utf8(bytes);
}

std::optional<std::string> encode_text(std::string_view text, IniEncoding e) {
  if (!util::is_valid_utf8(text)) return std::nullopt;
  if (e == IniEncoding::utf8 || e == IniEncoding::utf8_bom) return std::string(text);
  std::string out;
  for (size_t i = 0; i < text.size();) {
    auto c = util::decode_utf8(text, i);
    i += c.length;
    if (e == IniEncoding::windows_1252) {
      auto b = util::windows_1252_byte(c.cp);
      if (!b) return std::nullopt;
      out += *b;
    } else if (c.cp >= 0x10000) {
      append_unit(out, static_cast<char16_t>(0xD800 + ((c.cp - 0x10000) >> 10)), e);
      append_unit(out, static_cast<char16_t>(0xDC00 + ((c.cp - 0x10000) & 0x3FF)), e);
    } else {
      append_unit(out, static_cast<char16_t>(c.cp), e);
    }
  }
  return out;
}

size_t code_unit_size(IniEncoding e) { return unit_size(e); }

size_t find_equals(std::string_view content, IniEncoding e) {
  for (size_t i = 0; i + unit_size(e) <= content.size(); i += unit_size(e))
    if (unit_at(content, i, e) == u'=') return i;
  return std::string_view::npos;
}

bool space_at(std::string_view content, size_t at, IniEncoding e) {
  return at + unit_size(e) <= content.size() && unit_at(content, at, e) == u' ';
}

}  // namespace ov::repair
