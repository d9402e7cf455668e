#include "reply_faults.h"

#include <stdexcept>

namespace ov::sim {

std::string with_bad_char_refs(const std::string& xml) {
  static const std::string kJunk = std::string("&#4;&#xD800;") + '\x01' + '\x1F';
  std::string out;
  out.reserve(xml.size() + xml.size() / 8);
  for (size_t i = 0; i < xml.size(); ++i) {
    out += xml[i];
    bool text_follows = xml[i] == '>' && i + 1 < xml.size() && xml[i + 1] != '<' && xml[i + 1] != '\n';
    if (text_follows) out += kJunk;
  }
  return out;
}

namespace {

// The code points of UTF-8 text (well formed, as the simulator writes it), in order.
template <typename Fn>
void for_each_code_point(const std::string& utf8, Fn&& fn) {
  for (size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    const size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    char32_t code = length == 1 ? c : c & (0x7F >> length);
    for (size_t k = 1; k < length && i + k < utf8.size(); ++k) code = (code << 6) | (utf8[i + k] & 0x3F);
    fn(code);
    i += length;
  }
}

// Windows-1252's characters from 0x80 to 0x9F (0 where the code page has none).
constexpr char16_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char cp1252_byte(char32_t code) {
  if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) return static_cast<char>(code);
  for (unsigned i = 0; i < 32; ++i)
    if (kCp1252High[i] == code) return static_cast<char>(0x80 + i);
  return '?';
}

void append_unit_le(std::string& out, char32_t unit) {
  out += static_cast<char>(unit & 0xFF);
  out += static_cast<char>((unit >> 8) & 0xFF);
}

}  // namespace

std::string to_windows_1252(const std::string& utf8) {
  std::string out;
  out.reserve(utf8.size());
  for_each_code_point(utf8, [&](char32_t code) { out += cp1252_byte(code); });
  return out;
}

std::string to_utf16le(const std::string& utf8, bool bom) {
  std::string out = bom ? "\xFF\xFE" : "";
  out.reserve(2 * utf8.size() + 2);
  for_each_code_point(utf8, [&](char32_t code) {
    if (code == '\n') append_unit_le(out, '\r');
    if (code < 0x10000) return append_unit_le(out, code);
    append_unit_le(out, 0xD800 + ((code - 0x10000) >> 10));
    append_unit_le(out, 0xDC00 + ((code - 0x10000) & 0x3FF));
  });
  return out;
}

void spoil_reply(RawReply& reply, const std::string& shape) {
  if (shape == "error_page") {
    reply.status = 500;
    reply.content_type = "text/html";
    reply.body = "<html><head><title>500 Internal Server Error</title></head><body><h1>Internal Server Error</h1></body></html>";
  } else if (shape == "empty") {
    reply.body.clear();
  } else if (shape == "cut") {
    reply.body.resize(reply.body.size() / 2);
  } else if (shape == "plain_text") {
    reply.content_type = "text/plain";
    reply.body = "Server busy, please try again later.";
  } else if (shape == "drop") {
    reply.drop = true;
  } else {
    throw std::invalid_argument("unknown reply spoiling: " + shape);
  }
}

void apply_reply_faults(RawReply& reply, const FaultBoard& faults) {
  if (faults.active(FaultKind::bad_char_refs)) reply.body = with_bad_char_refs(reply.body);
  if (faults.active(FaultKind::latin1_reply)) {
    reply.body = to_windows_1252(reply.body);
    reply.content_type = "text/xml; charset=windows-1252";
  }
  if (auto utf16 = faults.get(FaultKind::utf16_reply)) {
    reply.body = to_utf16le(reply.body, utf16->bom);
    reply.content_type = "text/xml; charset=UTF-16";
  }
  if (auto failure = faults.get(FaultKind::http_500)) {
    reply.status = failure->status > 0 ? failure->status : 500;
    if (!failure->body.empty()) reply.body = failure->body;
  }
}

}  // namespace ov::sim
