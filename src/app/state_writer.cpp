#include "app/state_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <future>
#include <span>
#include <system_error>
#include <type_traits>
#include <vector>

#include "app/text_scan.h"

namespace ov::app {
namespace {

// Appends to a buffer it grows ahead of need, so the hot path is a bounds check and a copy.
class Out {
 public:
  // The buffer is resized, not just reserved, so bytes can be stored by index; `pos_` marks where
  // the real text ends and the rest is filler.
  explicit Out(size_t size_hint) { buf_.resize(size_hint + 4096); }

  void put(char c) {
    reserve(1);
    buf_[pos_++] = c;
  }
  void put(std::string_view s) {
    reserve(s.size());
    std::memcpy(buf_.data() + pos_, s.data(), s.size());
    pos_ += s.size();
  }
  // `first` belongs to the caller, one flag for each object or array being written, so nested
  // values do not disturb the commas around them.
  void separator(bool& first) {
    if (!first) put(", ");
    first = false;
  }
  void string(std::string_view s);
  void key(std::string_view k) {
    string(k);
    put(": ");
  }
  // Cuts off the filler past `pos_` before giving the buffer away; the Out is spent afterwards.
  std::string take() {
    buf_.resize(pos_);
    return std::move(buf_);
  }

 private:
  void reserve(size_t n) {
    // Doubling keeps many small appends cheap, and the second operand covers a text larger than
    // that: 10000 bytes at position 4000 of a 4096-byte buffer grow it to 14000.
    if (pos_ + n > buf_.size()) buf_.resize(std::max(buf_.size() * 2, pos_ + n));
  }
  void u_escape(uint32_t unit) {
    static constexpr char hex[] = "0123456789abcdef";
    const char e[6] = {'\\', 'u', hex[(unit >> 12) & 15], hex[(unit >> 8) & 15], hex[(unit >> 4) & 15], hex[unit & 15]};
    put(std::string_view(e, 6));
  }
  void escaped_ascii(unsigned char c);
  void code_point(uint32_t cp);

  std::string buf_;
  size_t pos_ = 0;
};

// The three bytes ED A0..BF xx: a UTF-16 surrogate written as if it were a character.
bool is_encoded_surrogate(std::string_view s, size_t i) {
  // The masks accept A0..BF as second byte and 80..BF as third. ED A0 80 (U+D800) matches, while
  // ED 9F BF (U+D7FF, an ordinary character) does not, since 9F & E0 is 80.
  return i + 2 < s.size() && static_cast<uint8_t>(s[i]) == 0xED && (static_cast<uint8_t>(s[i + 1]) & 0xE0) == 0xA0 &&
         (static_cast<uint8_t>(s[i + 2]) & 0xC0) == 0x80;
}

void Out::escaped_ascii(unsigned char c) {
  switch (c) {
    case '"': return put("\\\"");
    case '\\': return put("\\\\");
    case '\n': return put("\\n");
    case '\r': return put("\\r");
    case '\t': return put("\\t");
    case '\b': return put("\\b");
    case '\f': return put("\\f");
    default: return u_escape(c);
  }
}

void Out::code_point(uint32_t cp) {
  if (cp < 0x10000) return u_escape(cp);
  cp -= 0x10000;
  u_escape(0xD800 + (cp >> 10));
  u_escape(0xDC00 + (cp & 0x3FF));
}

void Out::string(std::string_view s) {
  size_t i = plain_run(s, false);
  if (i == s.size()) {  // nothing to escape, the usual case
    // Room for the text and both quotes is reserved at once, which is what allows the unchecked
    // writes below.
    reserve(s.size() + 2);
    buf_[pos_++] = '"';
    std::memcpy(buf_.data() + pos_, s.data(), s.size());
    pos_ += s.size();
    buf_[pos_++] = '"';
    return;
  }
  put('"');
  put(s.substr(0, i));
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      escaped_ascii(c);
      ++i;
    } else {
      // next_code_point() moves `i`, so the start is kept to recognise an encoded surrogate and
      // step over its three bytes as one character.
      size_t start = i;
      int32_t cp = next_code_point(s, i);
      if (cp < 0) {
        // A lone surrogate (request bodies may carry them) or a malformed byte must not stop the
        // record of what was sent from reaching the disk: it is written as U+FFFD instead.
        if (is_encoded_surrogate(s, start)) i = start + 3;
        u_escape(0xFFFD);
      } else {
        code_point(static_cast<uint32_t>(cp));
      }
    }
    size_t run = plain_run(s.substr(i), false);
    put(s.substr(i, run));
    i += run;
  }
  put('"');
}

template <class Int>
void write_integer(Out& out, Int v) {
  // The longest 64-bit values, signed or unsigned, take 20 characters, so the conversion always
  // fits.
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.put(std::string_view(buf, size_t(r.ptr - buf)));
}

// The shortest text that reads back as the same double, in fixed notation from 1e-4 up to
// 1e16 (always with a fraction, "100.0") and in exponent notation outside that range.
void write_double(Out& out, double v) {
  // Throwing here abandons the whole text being built, not just this number.
  if (!std::isfinite(v)) throw UnwritableValue("NaN or an infinity cannot be written as JSON");
  char buf[400];
  double a = std::fabs(v);
  bool fixed = a == 0 || (a >= 1e-4 && a < 1e16);
  auto r = std::to_chars(buf, buf + sizeof buf, v, fixed ? std::chars_format::fixed : std::chars_format::scientific);
  std::string_view text(buf, size_t(r.ptr - buf));
  out.put(text);
  // Shortest fixed notation turns 100.0 into "100", which the state reader would load as an
  // integer; the added ".0" keeps it a double. Exponent forms such as "1e+16" already read back as
  // doubles.
  if (fixed && text.find('.') == std::string_view::npos) out.put(".0");
}

void write_value(Out& out, const Json& value);

void write_object(Out& out, const Json& value) {
  out.put('{');
  bool first = true;
  for (const auto& [key, member] : value.get_ref<const Json::object_t&>()) {
    out.separator(first);
    out.key(key);
    write_value(out, member);
  }
  out.put('}');
}

void write_array(Out& out, const Json& value) {
  out.put('[');
  bool first = true;
  for (const auto& element : value.get_ref<const Json::array_t&>()) {
    out.separator(first);
    write_value(out, element);
  }
  out.put(']');
}

void write_value(Out& out, const Json& value) {
  switch (value.type()) {
    case Json::value_t::object: return write_object(out, value);
    case Json::value_t::array: return write_array(out, value);
    case Json::value_t::string: return out.string(value.get_ref<const std::string&>());
    case Json::value_t::boolean: return out.put(value.get<bool>() ? "true" : "false");
    case Json::value_t::number_integer: return write_integer(out, value.get<int64_t>());
    // Unsigned numbers keep a case of their own because those above 9223372036854775807 do not fit
    // int64_t.
    case Json::value_t::number_unsigned: return write_integer(out, value.get<uint64_t>());
    case Json::value_t::number_float: return write_double(out, value.get<double>());
    case Json::value_t::null: return out.put("null");
    case Json::value_t::binary:
    case Json::value_t::discarded: throw UnwritableValue("a binary or discarded value cannot be written as JSON");
  }
}

void write_field_value(Out& out, const std::string& value) { out.string(value); }
void write_field_value(Out& out, double value) { write_double(out, value); }
void write_field_value(Out& out, bool value) { out.put(value ? "true" : "false"); }
void write_field_value(Out& out, int value) { write_integer(out, value); }

template <class R>
void write_field(Out& out, bool& first, const R& record, const RecordField<R>& field) {
  out.separator(first);
  out.key(field.key);
  std::visit([&](auto place) { write_field_value(out, record.*place); }, field.place);
}

// Whether a member kept as stored still stands for its field: the field was not given another
// value since.
template <class R>
bool still_stands(const Json& kept, const R& record, const RecordField<R>& field) {
  return std::visit(
      [&](auto place) {
        std::remove_cvref_t<decltype(record.*place)> as_read;
        read_field_value(&kept, as_read);
        return as_read == record.*place;
      },
      field.place);
}

// A record as its form says (see StoredForm): its members in their stored order, each known
// one as its field holds it unless kept as stored, then any field given a value since.
template <class R>
void write_in_form(Out& out, const R& record, const std::vector<StoredMember>& members) {
  const std::span<const RecordField<R>> fields = record_fields<R>();
  std::vector<bool> written(fields.size());
  bool first = true;
  for (const StoredMember& member : members) {
    if (member.field < 0) {
      out.separator(first);
      out.key(member.key);
      write_value(out, *member.kept);
      continue;
    }
    const RecordField<R>& field = fields[size_t(member.field)];
    written[size_t(member.field)] = true;
    if (member.kept && still_stands(*member.kept, record, field)) {
      out.separator(first);
      out.key(field.key);
      write_value(out, *member.kept);
    } else {
      write_field(out, first, record, field);
    }
  }
  for (size_t i = 0; i < fields.size(); ++i)
    if (!written[i] && !holds_empty(record, fields[i])) write_field(out, first, record, fields[i]);
}

template <class R>
void write_record(Out& out, const StoredRecord<R>& stored) {
  out.put('{');
  if (stored.form) {
    write_in_form(out, stored.record, *stored.form);
  } else {
    bool first = true;
    for (const RecordField<R>& field : record_fields<R>())
      if (!field.omitted_when_empty || !holds_empty(stored.record, field)) write_field(out, first, stored.record, field);
  }
  out.put('}');
}

// One company's collection as state.json holds it: records as an array, a map as an object.
template <class R>
void write_collection(Out& out, const JournaledList<R>& records) {
  out.put('[');
  bool first = true;
  for (const auto& record : records) {
    out.separator(first);
    write_record(out, record);
  }
  out.put(']');
}

void write_collection(Out& out, const JournaledMap<std::string>& map) {
  out.put('{');
  bool first = true;
  for (const auto& [key, value] : map) {
    out.separator(first);
    out.key(key);
    out.string(value);
  }
  out.put('}');
}

template <class Collection>
void write_companies(Out& out, const InsertionOrderedMap<Collection>& companies) {
  out.put('{');
  bool first_company = true;
  for (const auto& [company, collection] : companies) {
    out.separator(first_company);
    out.key(company);
    write_collection(out, collection);
  }
  out.put('}');
}

void write_member(Out& out, const State& s, Member m, std::string_view stored_token) {
  switch (m) {
    case Member::token: return out.string(stored_token);
    case Member::user: return write_value(out, s.user);
    case Member::config: return write_value(out, s.config);
    case Member::journal: return write_value(out, s.journal);
    case Member::unverified: return write_value(out, s.unverified);
    case Member::trimmed: return write_value(out, s.trimmed);
    case Member::created_ledgers: return write_value(out, s.created_ledgers);
    case Member::company: return out.string(s.company);
    case Member::tally_port: return write_integer(out, s.tally_port);
    case Member::tally_exe: return out.string(s.tally_exe);
    case Member::other: return;
    default: with_companies(s, m, [&](const auto& companies) { write_companies(out, companies); }); return;
  }
}

}  // namespace

namespace {

// The texts of the members kept per company, which are nearly all of a large state file,
// each written on a thread of its own; none where no thread can be had.
std::vector<std::future<std::string>> companies_aside(const State& state, std::string_view stored_token) {
  // One slot for each entry of `order`, at the same index; slots of members not kept per company
  // stay without a valid future.
  std::vector<std::future<std::string>> texts(state.order.size());
  try {
    for (size_t i = 0; i < state.order.size(); ++i) {
      const Member m = state.order[i];
      // The empty callback makes this a plain test of whether the member is kept per company. The
      // task started next refers to `state` and to the characters of `stored_token`, so both must
      // stay alive and unchanged until it has finished.
      if (with_companies(state, m, [](const auto&) {}))
        texts[i] = std::async(std::launch::async, [&state, m, stored_token] {
          Out out(0);
          write_member(out, state, m, stored_token);
          return out.take();
        });
    }
  } catch (const std::system_error&) {
    // Tasks already started still read the state, so they are waited for; the empty result then
    // makes write_state() write these members itself.
    for (auto& text : texts)
      if (text.valid()) text.wait();
    return {};
  }
  return texts;
}

}  // namespace

std::string write_state(const State& state, std::string_view stored_token, size_t size_hint) {
  // Only worth a thread in a file of some size.
  auto aside = size_hint > (1u << 20) ? companies_aside(state, stored_token) : std::vector<std::future<std::string>>();
  Out out(size_hint);
  out.put('{');
  // Counts the `other` entries met so far: the second one in `order` stands for others[1], so the
  // two must be walked in step.
  size_t next_other = 0;
  bool first = true;
  for (size_t i = 0; i < state.order.size(); ++i) {
    const Member m = state.order[i];
    out.separator(first);
    if (m == Member::other) {
      const auto& [key, value] = state.others[next_other++];
      out.key(key);
      write_value(out, value);
      continue;
    }
    out.key(MEMBER_KEYS[static_cast<size_t>(m)]);
    // Taking the texts by index keeps the file in the order of `order`, whichever thread finishes
    // first.
    if (i < aside.size() && aside[i].valid())
      out.put(aside[i].get());  // rethrows what the thread threw
    else
      write_member(out, state, m, stored_token);
  }
  out.put('}');
  return out.take();
}

namespace {

template <class R>
void write_change(Out& out, const JournaledList<R>& records, const CollectionChanges& c) {
  out.put('{');
  bool first = true;
  if (c.whole) {
    out.key("replace");
    write_collection(out, records);
    out.put('}');
    return;
  }
  if (c.dropped) {
    out.separator(first);
    out.key("drop");
    write_integer(out, c.dropped);
  }
  if (!c.edited.empty()) {
    out.separator(first);
    out.key("edit");
    out.put('[');
    bool first_edit = true;
    for (size_t at : c.edited) {
      out.separator(first_edit);
      out.put('[');
      write_integer(out, at);
      out.put(", ");
      write_record(out, records[at]);
      out.put(']');
    }
    out.put(']');
  }
  if (c.appended_at < records.size()) {
    out.separator(first);
    out.key("add");
    out.put('[');
    bool first_add = true;
    for (size_t i = c.appended_at; i < records.size(); ++i) {
      out.separator(first_add);
      write_record(out, records[i]);
    }
    out.put(']');
  }
  out.put('}');
}

// Edited and new entries go in one "set": a known key keeps its place when replayed, a new one
// is appended, so the edited ones (all known) come first and the new ones in their order.
void write_change(Out& out, const JournaledMap<std::string>& map, const CollectionChanges& c) {
  out.put('{');
  if (c.whole) {
    out.key("replace");
    write_collection(out, map);
    out.put('}');
    return;
  }
  bool first = true;
  // The drop has to come before the set: a key dropped from the front and added again would
  // otherwise keep its old place on replay and then be dropped.
  if (c.dropped) {
    out.separator(first);
    out.key("drop");
    write_integer(out, c.dropped);
  }
  if (!c.edited.empty() || c.appended_at < map.size()) {
    out.separator(first);
    out.key("set");
    out.put('{');
    bool first_set = true;
    auto put = [&](size_t at) {
      out.separator(first_set);
      out.key(map.at(at).key);
      out.string(map.at(at).value);
    };
    for (size_t at : c.edited) put(at);
    for (size_t at = c.appended_at; at < map.size(); ++at) put(at);
    out.put('}');
  }
  out.put('}');
}

template <class Collection>
bool write_company_changes(Out& out, const InsertionOrderedMap<Collection>& companies, bool announce) {
  bool first = true;
  for (const auto& [company, collection] : companies) {
    if (!collection.changed()) continue;
    // The brace is opened at the first changed company, so nothing is written when none changed.
    // This test must come before separator(), which clears `first`.
    if (first) out.put('{');
    out.separator(first);
    out.key(company);
    write_change(out, collection, collection.changes());
  }
  if (!first) {
    out.put('}');
    return true;
  }
  // An empty object still makes the member present when the entry is replayed, which matters for a
  // member not yet recorded as written.
  if (announce) out.put("{}");
  return announce;
}

std::string member_text(const State& state, Member m, std::string_view stored_token) {
  Out out(0);
  write_member(out, state, m, stored_token);
  return out.take();
}

}  // namespace

MemberTexts member_texts(const State& state, std::string_view stored_token) {
  MemberTexts texts;
  for (Member m : state.order) {
    if (m == Member::other) continue;
    const bool collection = with_companies(state, m, [](const auto&) {});
    // Collections get an empty text merely as a mark that they have been written; their changes
    // are found from their own notes, not by comparing texts.
    texts[size_t(m)] = collection ? std::string() : member_text(state, m, stored_token);
  }
  return texts;
}

// Returns an empty string when nothing changed. `written` is updated while the text is built, so
// afterwards it describes the state as of this entry. Unknown members are passed over and reach
// the disk through write_state().
std::string write_changes(const State& state, std::string_view stored_token, MemberTexts& written) {
  Out out(0);
  out.put('{');
  bool first = true;
  for (Member m : state.order) {
    if (m == Member::other) continue;
    auto& was = written[size_t(m)];
    const std::string_view key = MEMBER_KEYS[size_t(m)];
    const bool collection = with_companies(state, m, [&](const auto& companies) {
      // Written aside first: the member goes in only when something in it changed.
      Out part(0);
      if (write_company_changes(part, companies, !was)) {
        out.separator(first);
        out.key(key);
        out.put(part.take());
      }
    });
    if (collection) {
      // Set even when nothing was written for it, so the member is not announced again by a later
      // entry.
      was = std::string();
      continue;
    }
    std::string text = member_text(state, m, stored_token);
    // An unset `was` means the member has not been written yet, so it goes in whatever its text
    // is.
    if (was && *was == text) continue;
    out.separator(first);
    out.key(key);
    out.put(text);
    was = std::move(text);
  }
  if (first) return std::string();
  out.put('}');
  return out.take();
}

// Call this once the changes have been written: a collection still marked as changed would have
// the same changes written into the next entry, and a repeated drop or add would be applied twice
// on replay.
void take_changes(State& state) {
  for (Member m : state.order)
    with_companies(state, m, [](auto& companies) {
      for (auto& entry : companies) entry.value.changes_taken();
    });
}

}  // namespace ov::app
