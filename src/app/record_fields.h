#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "app/records.h"
#include "util/json.h"

namespace ov::app {

// The state file's JSON mapping of the records kept in lists (VoucherRecord, ParkedRecord,
// Lesson), in one place: the reader and the writer of the file take each record's members
// from these tables.

// Where a field of a record lives, by its type.
template <class R>
using FieldPlace = std::variant<std::string R::*, double R::*, bool R::*, int R::*>;

// A field of a record: its member in the state file, where it lives, and whether it is left
// out of the file while it holds its empty value.
template <class R>
struct RecordField {
  std::string_view key;
  FieldPlace<R> place;
  bool omitted_when_empty = false;
};

// The fields of a record in the state file's member order: remoteId, date, narration, amount,
// isDebit, ledger, voucherType, bankLedger, accountHolder, then fingerprint (a parked record)
// or importedAt and, once set, fingerprint (a voucher record); a lesson's core, isDebit,
// ledger, voucherType, count, last.
template <class R>
std::span<const RecordField<R>> record_fields();
template <> std::span<const RecordField<ParkedRecord>> record_fields<ParkedRecord>();
template <> std::span<const RecordField<VoucherRecord>> record_fields<VoucherRecord>();
template <> std::span<const RecordField<Lesson>> record_fields<Lesson>();

// What a stored value reads as in a field of type T, `stored` null when the member is absent:
// a value of another type reads as the empty value, and a count of rows (an int) as at least
// the one row that made the record.
void read_field_value(const Json* stored, std::string& out);
void read_field_value(const Json* stored, double& out);
void read_field_value(const Json* stored, bool& out);
void read_field_value(const Json* stored, int& out);

// Whether writing `value` gives the same text as writing `stored`, so that the member passes
// through a load and a save unchanged when only its field is kept.
bool writes_as(const Json& stored, const std::string& value);
bool writes_as(const Json& stored, double value);
bool writes_as(const Json& stored, bool value);
bool writes_as(const Json& stored, int value);

// A member of a record as the state file held it.
struct StoredMember {
  int field = -1;            // its index in record_fields(); -1 for a member this version does not know
  std::string key;           // of a member this version does not know
  std::optional<Json> kept;  // the stored value, when it is not what writing the field gives
};

// How the state file held a record that this version would write otherwise: with a member it
// does not know (a newer version's field), one whose value it cannot take as its field, a
// field missing or the members in another order. The record is written back the same way, so
// that the file passes between versions unchanged, but for a field given another value since,
// which is written as that value. Null for the usual record, written as this version writes
// it; shared between copies.
using StoredForm = std::shared_ptr<const std::vector<StoredMember>>;

// A record of a list as the store keeps it: the typed record, and the form it had in the file.
template <class R>
struct StoredRecord {
  R record;
  StoredForm form;
};

// Whether a record written without a form is written as `members` (of `record`) say, so that
// the form can be dropped.
template <class R>
bool written_as_usual(const R& record, const std::vector<StoredMember>& members);

// Whether a field holds its empty value (what an absent member reads as).
template <class R>
bool holds_empty(const R& record, const RecordField<R>& field) {
  return std::visit(
      [&](auto place) {
        std::remove_cvref_t<decltype(record.*place)> empty;
        read_field_value(nullptr, empty);
        return record.*place == empty;
      },
      field.place);
}

template <class R>
bool written_as_usual(const R& record, const std::vector<StoredMember>& members) {
  size_t at = 0;
  int expected = 0;
  for (const RecordField<R>& field : record_fields<R>()) {
    const int index = expected++;
    if (field.omitted_when_empty && holds_empty(record, field)) continue;
    if (at == members.size() || members[at].field != index || members[at].kept) return false;
    ++at;
  }
  return at == members.size();
}

}  // namespace ov::app
