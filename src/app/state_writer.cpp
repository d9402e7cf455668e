#include "app/state_writer.h"

#include <array>
#include <charconv>
#include <cmath>

#include "app/utf8_scan.h"

namespace ov::app {
namespace {

// Printable ASCII other than the quote and the backslash goes out as it is.
constexpr std::array<bool, 256> make_plain_table() {
  std::array<bool, 256> t{};
  for (int c = 0x20; c < 0x7F; ++c) t[c] = c != '"' && c != '\\';
  return t;
}
constexpr auto kPlain = make_plain_table();

void append_u_escape(std::string& out, uint32_t unit) {
  static constexpr char hex[] = "0123456789abcdef";
  char buf[6] = {'\\', 'u', hex[(unit >> 12) & 15], hex[(unit >> 8) & 15], hex[(unit >> 4) & 15], hex[unit & 15]};
  out.append(buf, 6);
}

void append_escaped_ascii(std::string& out, unsigned char c) {
  switch (c) {
    case '"': out += "\\\""; break;
    case '\\': out += "\\\\"; break;
    case '\n': out += "\\n"; break;
    case '\r': out += "\\r"; break;
    case '\t': out += "\\t"; break;
    case '\b': out += "\\b"; break;
    case '\f': out += "\\f"; break;
    default: append_u_escape(out, c);
  }
}

void append_code_point(std::string& out, uint32_t cp) {
  if (cp < 0x10000) return append_u_escape(out, cp);
  cp -= 0x10000;
  append_u_escape(out, 0xD800 + (cp >> 10));
  append_u_escape(out, 0xDC00 + (cp & 0x3FF));
}

void write_string(std::string& out, std::string_view s) {
  out += '"';
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  size_t i = 0;
  while (i < s.size()) {
    size_t start = i;
    while (i < s.size() && kPlain[p[i]]) ++i;
    out.append(s.data() + start, i - start);
    if (i == s.size()) break;
    if (p[i] < 0x80) {
      append_escaped_ascii(out, p[i++]);
      continue;
    }
    int32_t cp = next_code_point(s, i);
    if (cp < 0) throw UnwritableValue("a text that is not valid UTF-8 cannot be written as JSON");
    append_code_point(out, static_cast<uint32_t>(cp));
  }
  out += '"';
}

template <class Int>
void write_integer(std::string& out, Int v) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

// The shortest text that reads back as the same double, in fixed notation from 1e-4 up to
// 1e16 (always with a fraction, "100.0") and in exponent notation outside that range.
void write_double(std::string& out, double v) {
  if (!std::isfinite(v)) throw UnwritableValue("NaN or an infinity cannot be written as JSON");
  char buf[400];
  double a = std::fabs(v);
  bool fixed = a == 0 || (a >= 1e-4 && a < 1e16);
  auto r = std::to_chars(buf, buf + sizeof buf, v, fixed ? std::chars_format::fixed : std::chars_format::scientific);
  std::string_view text(buf, static_cast<size_t>(r.ptr - buf));
  out += text;
  if (fixed && text.find('.') == std::string_view::npos) out += ".0";
}

void write_object(std::string& out, const Json& value) {
  out += '{';
  bool first = true;
  for (const auto& [key, member] : value.get_ref<const Json::object_t&>()) {
    if (!first) out += ", ";
    first = false;
    write_string(out, key);
    out += ": ";
    write_json(out, member);
  }
  out += '}';
}

void write_array(std::string& out, const Json& value) {
  out += '[';
  bool first = true;
  for (const auto& element : value.get_ref<const Json::array_t&>()) {
    if (!first) out += ", ";
    first = false;
    write_json(out, element);
  }
  out += ']';
}

template <class List>
void write_record_map(std::string& out, const InsertionOrderedMap<List>& companies) {
  out += '{';
  bool first_company = true;
  for (const auto& [company, records] : companies) {
    if (!first_company) out += ", ";
    first_company = false;
    write_string(out, company);
    out += ": [";
    bool first = true;
    for (const auto& record : records) {
      if (!first) out += ", ";
      first = false;
      write_json(out, record);
    }
    out += ']';
  }
  out += '}';
}

void write_imported(std::string& out, const InsertionOrderedMap<Fingerprints>& companies) {
  out += '{';
  bool first_company = true;
  for (const auto& [company, fingerprints] : companies) {
    if (!first_company) out += ", ";
    first_company = false;
    write_string(out, company);
    out += ": {";
    bool first = true;
    for (const auto& [fingerprint, when] : fingerprints) {
      if (!first) out += ", ";
      first = false;
      write_string(out, fingerprint);
      out += ": ";
      write_string(out, when);
    }
    out += '}';
  }
  out += '}';
}

void write_known(std::string& out, const State& s, Member m, std::string_view stored_token) {
  switch (m) {
    case Member::token: return write_string(out, stored_token);
    case Member::user: return write_json(out, s.user);
    case Member::config: return write_json(out, s.config);
    case Member::company: return write_string(out, s.company);
    case Member::tally_port: return write_integer(out, s.tally_port);
    case Member::tally_exe: return write_string(out, s.tally_exe);
    case Member::imported: return write_imported(out, s.imported);
    case Member::vouchers: return write_record_map(out, s.vouchers);
    case Member::pending: return write_record_map(out, s.pending);
    case Member::other: break;
  }
}

}  // namespace

void write_json(std::string& out, const Json& value) {
  switch (value.type()) {
    case Json::value_t::object: return write_object(out, value);
    case Json::value_t::array: return write_array(out, value);
    case Json::value_t::string: return write_string(out, value.get_ref<const std::string&>());
    case Json::value_t::boolean: out += value.get<bool>() ? "true" : "false"; return;
    case Json::value_t::number_integer: return write_integer(out, value.get<int64_t>());
    case Json::value_t::number_unsigned: return write_integer(out, value.get<uint64_t>());
    case Json::value_t::number_float: return write_double(out, value.get<double>());
    case Json::value_t::null: out += "null"; return;
    case Json::value_t::binary:
    case Json::value_t::discarded: throw UnwritableValue("a binary or discarded value cannot be written as JSON");
  }
}

std::string write_state(const State& state, std::string_view stored_token, size_t size_hint) {
  std::string out;
  out.reserve(size_hint + 4096);
  out += '{';
  size_t next_other = 0;
  bool first = true;
  for (Member m : state.order) {
    if (!first) out += ", ";
    first = false;
    if (m == Member::other) {
      const auto& [key, value] = state.others[next_other++];
      write_string(out, key);
      out += ": ";
      write_json(out, value);
    } else {
      write_string(out, MEMBER_KEYS[static_cast<size_t>(m)]);
      out += ": ";
      write_known(out, state, m, stored_token);
    }
  }
  out += '}';
  return out;
}

}  // namespace ov::app
