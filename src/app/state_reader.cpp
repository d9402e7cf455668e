#include "app/state_reader.h"

#include <array>
#include <cassert>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <span>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "app/text_scan.h"
#include "util/hex.h"
#include "util/text.h"

namespace ov::app {
namespace {

// Thrown where the text stops being readable JSON; what was read whole before stays.
struct Damage {};

// Deeper nesting than any state file has; the limit keeps hostile input off the stack.
constexpr int kMaxDepth = 200;

class Reader {
 public:
  explicit Reader(std::string_view text) : s_(text) {
    if (s_.starts_with("\xEF\xBB\xBF")) i_ = 3;
  }

  void ws() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\r' || s_[i_] == '\t')) ++i_;
  }
  bool next_is(char c) const { return i_ < s_.size() && s_[i_] == c; }
  bool at_end() const { return i_ >= s_.size(); }
  void expect(char c) {
    if (!next_is(c)) throw Damage{};
    ++i_;
  }
  bool consume(char c) {
    if (!next_is(c)) return false;
    ++i_;
    return true;
  }

  // Reads the members of the object ahead, calling on_member(key) with the reader at each
  // member's value, which on_member must consume.
  template <class F>
  void members(F&& on_member) {
    expect('{');
    ws();
    if (consume('}')) return;
    std::string key;
    while (true) {
      ws();
      string(key);
      ws();
      expect(':');
      ws();
      on_member(key);
      ws();
      if (consume(',')) continue;
      expect('}');
      return;
    }
  }

  // Reads the elements of the array ahead, calling on_element() at each.
  template <class F>
  void elements(F&& on_element) {
    expect('[');
    ws();
    if (consume(']')) return;
    while (true) {
      ws();
      on_element();
      ws();
      if (consume(',')) continue;
      expect(']');
      return;
    }
  }

  void string(std::string& out) {
    expect('"');
    out.clear();
    while (true) {
      size_t run = plain_run(s_.substr(i_), true);
      out.append(s_.data() + i_, run);
      i_ += run;
      if (i_ >= s_.size()) throw Damage{};
      unsigned char c = static_cast<unsigned char>(s_[i_]);
      if (c == '"') {
        ++i_;
        return;
      }
      if (c == '\\') {
        escape(out);
      } else if (c < 0x20) {
        throw Damage{};
      } else {
        size_t from = i_;
        if (next_code_point(s_, i_) < 0)
          out += "\xEF\xBF\xBD";
        else
          out.append(s_.data() + from, i_ - from);
      }
    }
  }

  void value(Json& out, int depth) {
    if (depth > kMaxDepth || i_ >= s_.size()) throw Damage{};
    switch (s_[i_]) {
      case '{': return object(out, depth);
      case '[': return array(out, depth);
      case '"': {
        std::string text;
        string(text);
        out = Json(std::move(text));
        return;
      }
      case 't': return literal("true", out, Json(true));
      case 'f': return literal("false", out, Json(false));
      case 'n': return literal("null", out, Json());
      default: return number(out);
    }
  }

  void skip_value() {
    Json ignored;
    value(ignored, 1);
  }

 private:
  void escape(std::string& out) {
    ++i_;
    if (i_ >= s_.size()) throw Damage{};
    char e = s_[i_++];
    switch (e) {
      case '"': case '\\': case '/': out += e; return;
      case 'b': out += '\b'; return;
      case 'f': out += '\f'; return;
      case 'n': out += '\n'; return;
      case 'r': out += '\r'; return;
      case 't': out += '\t'; return;
      case 'u': break;
      default: throw Damage{};
    }
    uint32_t unit = hex4(i_);
    i_ += 4;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      // A high surrogate joins a following low one; alone, like a lone low one, it stands
      // for no character and reads as U+FFFD.
      if (s_.substr(i_, 2) == "\\u") {
        uint32_t low = hex4(i_ + 2);
        if (low >= 0xDC00 && low <= 0xDFFF) {
          i_ += 6;
          util::append_utf8(out, char32_t(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00)));
          return;
        }
      }
      unit = 0xFFFD;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      unit = 0xFFFD;
    }
    util::append_utf8(out, char32_t(unit));
  }

  uint32_t hex4(size_t at) const {
    if (at + 4 > s_.size()) throw Damage{};
    uint32_t v = 0;
    for (size_t k = 0; k < 4; ++k) {
      int d = util::hex_digit_value(s_[at + k]);
      if (d < 0) throw Damage{};
      v = (v << 4) | uint32_t(d);
    }
    return v;
  }

  void literal(std::string_view word, Json& out, Json value) {
    if (s_.substr(i_, word.size()) != word) throw Damage{};
    i_ += word.size();
    out = std::move(value);
  }

  bool digit_next() const { return i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9'; }
  void digits() {
    if (!digit_next()) throw Damage{};
    while (digit_next()) ++i_;
  }

  void number(Json& out) {
    size_t start = i_;
    consume('-');
    if (!consume('0')) digits();
    bool integral = true;
    if (consume('.')) integral = false, digits();
    if (next_is('e') || next_is('E')) {
      integral = false;
      ++i_;
      if (!consume('+')) consume('-');
      digits();
    }
    const char* first = s_.data() + start;
    const char* last = s_.data() + i_;
    if (integral) {
      if (*first == '-') {
        int64_t v;
        if (std::from_chars(first, last, v).ec == std::errc()) return void(out = Json(v));
      } else {
        uint64_t v;
        if (std::from_chars(first, last, v).ec == std::errc()) return void(out = Json(v));
      }
    }
    double d;
    auto r = std::from_chars(first, last, d);
    if (r.ec == std::errc::result_out_of_range) {
      // Too small to tell from zero reads as zero; too large to carry is damage.
      std::string_view text(first, size_t(last - first));
      bool tiny = text.find("e-") != text.npos || text.find("E-") != text.npos;
      if (!tiny) throw Damage{};
      d = *first == '-' ? -0.0 : 0.0;
    } else if (r.ec != std::errc()) {
      throw Damage{};
    }
    out = Json(d);
  }

  void object(Json& out, int depth) {
    out = Json::object();
    auto& obj = out.get_ref<Json::object_t&>();
    obj.reserve(10);  // a voucher record's fields, in one allocation
    // Past a few members a duplicate key is found by hash, so a large object loads in linear time.
    std::unordered_map<std::string, size_t> index;
    members([&](const std::string& key) {
      Json v;
      value(v, depth + 1);
      put_member(obj, index, key, std::move(v));
    });
  }

  static void put_member(Json::object_t& obj, std::unordered_map<std::string, size_t>& index,
                         const std::string& key, Json&& v) {
    constexpr size_t kLinear = 16;
    auto& items = static_cast<Json::object_t::Container&>(obj);
    if (items.size() < kLinear) {
      for (auto& [k, existing] : items)
        if (k == key) return void(existing = std::move(v));
    } else {
      if (index.empty())
        for (size_t n = 0; n < items.size(); ++n) index.emplace(items[n].first, n);
      auto [it, added] = index.emplace(key, items.size());
      if (!added) return void(items[it->second].second = std::move(v));
    }
    // Uniqueness is settled above, so the member goes straight to the end.
    items.emplace_back(key, std::move(v));
  }

  void array(Json& out, int depth) {
    out = Json::array();
    auto& arr = out.get_ref<Json::array_t&>();
    elements([&] {
      arr.emplace_back();
      value(arr.back(), depth + 1);
    });
  }

  std::string_view s_;
  size_t i_ = 0;
};

// `tallyPort` read as a whole number: a number, or a text of digits; 0 otherwise.
int whole_number(const Json& v) {
  constexpr auto lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
  if (v.is_number_unsigned()) return v.get<uint64_t>() <= uint64_t(hi) ? int(v.get<uint64_t>()) : 0;
  if (v.is_number_integer()) {
    int64_t n = v.get<int64_t>();
    return n >= lo && n <= hi ? int(n) : 0;
  }
  if (v.is_number_float()) {
    double d = std::trunc(v.get<double>());
    return d >= lo && d <= hi ? int(d) : 0;
  }
  if (!v.is_string()) return 0;
  std::string_view text = util::trim(v.get_ref<const std::string&>());
  if (text.starts_with('+')) text.remove_prefix(1);
  int n = 0;
  auto r = std::from_chars(text.data(), text.data() + text.size(), n);
  return r.ec == std::errc() && r.ptr == text.data() + text.size() ? n : 0;
}

// The members of a record as read, in their order; a member read again takes the first one's
// place, as JSON's last one wins. Found by hash, so a record of many members reads in linear time.
class MembersRead {
 public:
  static constexpr size_t MAX_FIELDS = 16;

  MembersRead() { clear(); }
  void clear() {
    members_.clear();
    known_at_.fill(NONE);
    if (!unknown_at_.empty()) unknown_at_.clear();
  }
  void note(StoredMember&& member) {
    size_t* at = nullptr;
    if (member.field >= 0) {
      at = &known_at_[size_t(member.field)];
    } else {
      at = &unknown_at_.try_emplace(member.key, NONE).first->second;
    }
    if (*at != NONE) return void(members_[*at] = std::move(member));
    *at = members_.size();
    members_.push_back(std::move(member));
  }
  const std::vector<StoredMember>& members() const { return members_; }

 private:
  static constexpr size_t NONE = size_t(-1);
  std::vector<StoredMember> members_;
  std::array<size_t, MAX_FIELDS> known_at_;  // by field, where the field's member is
  std::unordered_map<std::string, size_t> unknown_at_;  // by key, where a member not known is
};

// The record ahead, read into `out`: each member of a known field into its field, and how the
// file held the record into its form when writing it would give other text. `members` is room
// to note them, reused from record to record.
template <class R>
void read_record(Reader& r, StoredRecord<R>& out, MembersRead& members, int depth);

// One company's collection as state.json holds it, laid over `into`: a map of text values (an
// entry whose value is not a text is dropped) or a list of records (an element that is not an
// object is dropped; a record is kept whole even when a field has an unexpected type, and its
// field reads as empty).
constexpr char opening(const JournaledMap<std::string>*) { return '{'; }
template <class R>
constexpr char opening(const JournaledList<R>*) { return '['; }

void read_collection(Reader& r, JournaledMap<std::string>& into) {
  std::string value;
  r.members([&](const std::string& key) {
    if (!r.next_is('"')) return r.skip_value();
    r.string(value);
    into.set(key, value);
  });
}

template <class R>
void read_collection(Reader& r, JournaledList<R>& into) {
  MembersRead members;
  r.elements([&] {
    if (!r.next_is('{')) return r.skip_value();
    StoredRecord<R> record;
    read_record(r, record, members, 2);
    into.push_back(std::move(record));
  });
}

// The record with every field at its empty value, as a record without members reads.
template <class R>
const R& empty_record() {
  static const R empty = [] {
    R record;
    for (const RecordField<R>& field : record_fields<R>())
      std::visit([&](auto place) { read_field_value(nullptr, record.*place); }, field.place);
    return record;
  }();
  return empty;
}

// The index in `fields` of the member `key`, -1 for none; `next` is the likely one.
template <class R>
int field_index(std::span<const RecordField<R>> fields, std::string_view key, size_t next) {
  if (next < fields.size() && fields[next].key == key) return int(next);
  for (size_t i = 0; i < fields.size(); ++i)
    if (fields[i].key == key) return int(i);
  return -1;
}

// A text goes straight into a text field; any other value is read whole, taken as the field
// reads it and kept when the field would not write it back the same.
template <class R>
void read_known(Reader& r, R& record, const RecordField<R>& field, StoredMember& member, int depth) {
  std::visit(
      [&](auto place) {
        auto& value = record.*place;
        if constexpr (std::is_same_v<std::remove_reference_t<decltype(value)>, std::string>) {
          if (r.next_is('"')) return r.string(value);
        }
        Json stored;
        r.value(stored, depth);
        read_field_value(&stored, value);
        if (!writes_as(stored, value)) member.kept = std::move(stored);
      },
      field.place);
}

template <class R>
void read_record(Reader& r, StoredRecord<R>& out, MembersRead& members, int depth) {
  const std::span<const RecordField<R>> fields = record_fields<R>();
  assert(fields.size() <= MembersRead::MAX_FIELDS);
  out.record = empty_record<R>();
  members.clear();
  size_t next = 0;  // the field a record of this version's writing holds next
  r.members([&](const std::string& key) {
    StoredMember member;
    member.field = field_index(fields, key, next);
    if (member.field < 0) {
      member.key = key;
      r.value(member.kept.emplace(), depth + 1);
    } else {
      next = size_t(member.field) + 1;
      read_known(r, out.record, fields[size_t(member.field)], member, depth + 1);
    }
    members.note(std::move(member));
  });
  if (!written_as_usual(out.record, members.members()))
    out.form = std::make_shared<const std::vector<StoredMember>>(members.members());
}

// Reads a member kept per company (`imported`, `vouchers`, `pending`, `learned`) in place of `companies`.
// A company whose collection has the wrong shape is dropped.
template <class Collection>
void read_companies(Reader& r, InsertionOrderedMap<Collection>& companies) {
  companies.clear();
  if (!r.next_is('{')) return r.skip_value();
  r.members([&](const std::string& company) {
    if (!r.next_is(opening(static_cast<Collection*>(nullptr)))) return r.skip_value();
    Collection& collection = companies[company];
    collection.clear();
    read_collection(r, collection);
  });
}

std::string text_or_empty(Json&& v) { return v.is_string() ? std::move(v.get_ref<std::string&>()) : std::string(); }
Json object_or_null(Json&& v) { return v.is_object() ? std::move(v) : Json(); }

void read_member(Reader& r, const std::string& key, State& s, ReadOutcome& outcome) {
  Member m = member_of(key);
  // The large members fill in place, so they count as present from their first entry on.
  if (with_companies(s, m, [&](auto& companies) {
        s.mark(m);
        read_companies(r, companies);
      }))
    return;
  Json v;
  r.value(v, 1);
  switch (m) {
    case Member::token: outcome.stored_token = text_or_empty(std::move(v)); break;
    case Member::user: s.user = object_or_null(std::move(v)); break;
    case Member::config: s.config = object_or_null(std::move(v)); break;
    case Member::journal: s.journal = object_or_null(std::move(v)); break;
    case Member::unverified: s.unverified = object_or_null(std::move(v)); break;
    case Member::trimmed: s.trimmed = object_or_null(std::move(v)); break;
    case Member::created_ledgers: s.created_ledgers = object_or_null(std::move(v)); break;
    case Member::company: s.company = text_or_empty(std::move(v)); break;
    case Member::tally_port: s.tally_port = whole_number(v); break;
    case Member::tally_exe: s.tally_exe = text_or_empty(std::move(v)); break;
    default: s.other(key) = std::move(v); return;
  }
  s.mark(m);
}

// How many: a whole number that is not negative; 0 for anything else.
size_t count_of(const Json& v) { return v.is_number_unsigned() ? size_t(v.get<uint64_t>()) : 0; }

template <class C>
constexpr bool IsList = false;
template <class R>
constexpr bool IsList<JournaledList<R>> = true;

// One [position, record] pair of an "edit" step, applied to `into`; a pair of another shape
// changes nothing.
template <class R>
void read_edit(Reader& r, JournaledList<R>& into) {
  if (!r.next_is('[')) return r.skip_value();
  size_t elements = 0, at = 0;
  std::optional<StoredRecord<R>> record;
  MembersRead members;
  r.elements([&] {
    if (elements == 0) {
      Json position;
      r.value(position, 3);
      at = count_of(position);
    } else if (elements == 1 && r.next_is('{')) {
      read_record(r, record.emplace(), members, 3);
    } else {
      r.skip_value();
    }
    ++elements;
  });
  if (elements == 2 && record && at < into.size()) into.replace(at, std::move(*record));
}

// Applies one company's change, as write_changes() writes it, to `into`. A step it does not
// know is passed over.
template <class Collection>
void read_change(Reader& r, Collection& into) {
  const char open = opening(static_cast<Collection*>(nullptr));
  r.members([&](const std::string& step) {
    if (step == "drop") {
      Json n;
      r.value(n, 1);
      for (size_t k = count_of(n); k > 0 && !into.empty(); --k) into.pop_front();
    } else if (step == "replace" && r.next_is(open)) {
      into.clear();
      read_collection(r, into);
    } else if ((step == "add" || step == "set") && r.next_is(open)) {
      read_collection(r, into);
    } else if constexpr (IsList<Collection>) {
      if (step != "edit" || !r.next_is('[')) return r.skip_value();
      r.elements([&] { read_edit(r, into); });
    } else {
      r.skip_value();
    }
  });
}

template <class Collection>
void read_company_changes(Reader& r, InsertionOrderedMap<Collection>& companies) {
  if (!r.next_is('{')) return r.skip_value();
  r.members([&](const std::string& company) {
    if (!r.next_is('{')) return r.skip_value();
    read_change(r, companies[company]);
  });
}

// Reads a whole object of members with `on_member`, the text around it included.
template <class F>
ReadOutcome read_object(std::string_view text, F&& on_member) {
  ReadOutcome outcome;
  Reader r(text);
  try {
    r.ws();
    if (r.at_end()) return outcome;
    outcome.whole = false;
    if (!r.next_is('{')) return outcome;
    r.members([&](const std::string& key) { on_member(r, key, outcome); });
    r.ws();
    outcome.whole = r.at_end();
  } catch (const Damage&) {
  }
  return outcome;
}

}  // namespace

ReadOutcome read_changes(std::string_view text, State& state) {
  return read_object(text, [&](Reader& r, const std::string& key, ReadOutcome& outcome) {
    const Member m = member_of(key);
    if (!with_companies(state, m, [&](auto& companies) {
          state.mark(m);
          read_company_changes(r, companies);
        }))
      read_member(r, key, state, outcome);
  });
}

ReadOutcome read_state(std::string_view text, State& state) {
  return read_object(text, [&](Reader& r, const std::string& key, ReadOutcome& outcome) {
    read_member(r, key, state, outcome);
  });
}

}  // namespace ov::app
