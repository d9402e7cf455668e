#pragma once

#include <optional>
#include <string>

#include "util/json.h"

namespace ov::app {

// The fields every record of a sent voucher carries, in the order state.json writes them.
struct VoucherFields {
  std::string remote_id;
  std::string date;            // YYYYMMDD
  std::string narration;       // as sent to TallyPrime
  double amount = 0;           // two decimals
  bool is_debit = false;
  std::string ledger;
  std::string voucher_type;
  std::string bank_ledger;     // as sent to TallyPrime
  std::string account_holder;
};

// A voucher of a batch in flight, parked on disk before its batch is posted.
struct ParkedRecord : VoucherFields {
  std::string fingerprint;  // of the row's duplicate key
};

// A voucher TallyPrime confirmed: the parked fields without the fingerprint, and when.
struct VoucherRecord : VoucherFields {
  std::string imported_at;  // local time, DD-MM-YYYY HH:MM
  // The fingerprint of the statement row it came from, kept (and written) only once an edit
  // changed the date or narration it follows from, so an undo can still forget it.
  std::string fingerprint;
};

// The records' JSON forms, member for member as the state file holds a record this version
// wrote (see record_fields): for a look at a record as JSON. A field missing or of the wrong
// type reads as its empty value; a value that is not an object reads as the empty record.
Json to_json(const ParkedRecord& record);
Json to_json(const VoucherRecord& record);
ParkedRecord parked_record_from(const Json& value);
VoucherRecord voucher_record_from(const Json& value);

// The voucher record of a parked record confirmed at `when`.
VoucherRecord voucher_record_of(const ParkedRecord& parked, const std::string& when);

// Fields of a voucher record to change; a field without a value stays as it is.
struct VoucherPatch {
  // Each member has an initializer, so a patch names only the fields it sets ({.ledger = ...}).
  std::optional<std::string> date{}, narration{}, ledger{}, voucher_type{}, bank_ledger{}, fingerprint{};
  bool empty() const { return !date && !narration && !ledger && !voucher_type && !bank_ledger && !fingerprint; }
  // Sets the fields the patch holds.
  void apply_to(VoucherRecord& record) const;
};

// Which statement rows a lesson is for: a narration core (see pipeline::lesson_core) in one
// direction.
struct LessonKey {
  std::string core;
  bool is_debit = false;
  bool operator==(const LessonKey&) const = default;
};

// What the connector learned of a company from the user's own corrections: rows of this key
// go to the ledger and voucher type the user chose, taught by `count` confirmed rows.
struct Lesson : LessonKey {
  std::string ledger;
  std::string voucher_type;
  int count = 0;
  std::string last;  // local time of the last confirmed row that taught it, DD-MM-YYYY HH:MM
};

// {core, isDebit, ledger, voucherType, count, last}, read as the other records are.
Json to_json(const Lesson& lesson);
Lesson lesson_from(const Json& value);

// The text a lesson is found by: direction and core in one.
std::string lesson_index_key(const LessonKey& key);

}  // namespace ov::app
