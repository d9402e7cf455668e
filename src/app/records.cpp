#include "app/records.h"

#include "app/record_fields.h"

namespace ov::app {
namespace {

// The fields every voucher record and parked record begins with.
#define OV_VOUCHER_FIELDS(R)                                                                     \
  {"remoteId", &R::remote_id}, {"date", &R::date}, {"narration", &R::narration},                \
      {"amount", &R::amount}, {"isDebit", &R::is_debit}, {"ledger", &R::ledger},                 \
      {"voucherType", &R::voucher_type}, {"bankLedger", &R::bank_ledger},                        \
      {"accountHolder", &R::account_holder}

const RecordField<ParkedRecord> PARKED_FIELDS[] = {
    OV_VOUCHER_FIELDS(ParkedRecord),
    {"fingerprint", &ParkedRecord::fingerprint},
};
const RecordField<VoucherRecord> VOUCHER_FIELDS[] = {
    OV_VOUCHER_FIELDS(VoucherRecord),
    {"importedAt", &VoucherRecord::imported_at},
    {"fingerprint", &VoucherRecord::fingerprint, true},
};
#undef OV_VOUCHER_FIELDS

const RecordField<Lesson> LESSON_FIELDS[] = {
    {"core", &Lesson::core},   {"isDebit", &Lesson::is_debit},         {"ledger", &Lesson::ledger},
    {"voucherType", &Lesson::voucher_type}, {"count", &Lesson::count}, {"last", &Lesson::last},
};

// A count of rows below this is taken as read; above it, as the one row.
constexpr double MAX_COUNT = 1e9;

}  // namespace

template <>
std::span<const RecordField<ParkedRecord>> record_fields<ParkedRecord>() {
  return PARKED_FIELDS;
}
template <>
std::span<const RecordField<VoucherRecord>> record_fields<VoucherRecord>() {
  return VOUCHER_FIELDS;
}
template <>
std::span<const RecordField<Lesson>> record_fields<Lesson>() {
  return LESSON_FIELDS;
}

void read_field_value(const Json* stored, std::string& out) {
  out = stored && stored->is_string() ? stored->get<std::string>() : std::string();
}
void read_field_value(const Json* stored, double& out) { out = stored && stored->is_number() ? stored->get<double>() : 0; }
void read_field_value(const Json* stored, bool& out) { out = stored && stored->is_boolean() && stored->get<bool>(); }
void read_field_value(const Json* stored, int& out) {
  const double count = stored && stored->is_number() ? stored->get<double>() : 0;
  out = count >= 1 && count < MAX_COUNT ? static_cast<int>(count) : 1;
}

bool writes_as(const Json& stored, const std::string& value) {
  return stored.is_string() && stored.get_ref<const std::string&>() == value;
}
bool writes_as(const Json& stored, double value) { return stored.is_number_float() && stored.get<double>() == value; }
bool writes_as(const Json& stored, bool value) { return stored.is_boolean() && stored.get<bool>() == value; }
bool writes_as(const Json& stored, int value) {
  if (stored.is_number_unsigned()) return value >= 0 && stored.get<uint64_t>() == uint64_t(value);
  return stored.is_number_integer() && stored.get<int64_t>() == value;
}

namespace {

template <class R>
Json json_of(const R& record) {
  Json j = Json::object();
  for (const RecordField<R>& field : record_fields<R>())
    if (!field.omitted_when_empty || !holds_empty(record, field))
      std::visit([&](auto place) { j[std::string(field.key)] = record.*place; }, field.place);
  return j;
}

template <class R>
R record_from(const Json& value) {
  R record;
  for (const RecordField<R>& field : record_fields<R>()) {
    const Json* stored = nullptr;
    if (value.is_object())
      if (auto it = value.find(field.key); it != value.end()) stored = &*it;
    std::visit([&](auto place) { read_field_value(stored, record.*place); }, field.place);
  }
  return record;
}

}  // namespace

Json to_json(const ParkedRecord& record) { return json_of(record); }
Json to_json(const VoucherRecord& record) { return json_of(record); }
Json to_json(const Lesson& lesson) { return json_of(lesson); }
ParkedRecord parked_record_from(const Json& value) { return record_from<ParkedRecord>(value); }
VoucherRecord voucher_record_from(const Json& value) { return record_from<VoucherRecord>(value); }
Lesson lesson_from(const Json& value) { return record_from<Lesson>(value); }

VoucherRecord voucher_record_of(const ParkedRecord& parked, const std::string& when) {
  return VoucherRecord{static_cast<const VoucherFields&>(parked), when, ""};
}

void VoucherPatch::apply_to(VoucherRecord& record) const {
  for (const auto& [value, field] : {std::pair{&date, &record.date}, std::pair{&narration, &record.narration},
                                     std::pair{&ledger, &record.ledger}, std::pair{&voucher_type, &record.voucher_type},
                                     std::pair{&bank_ledger, &record.bank_ledger},
                                     std::pair{&fingerprint, &record.fingerprint}})
    if (*value) *field = **value;
}

std::string lesson_index_key(const LessonKey& key) { return (key.is_debit ? "d|" : "c|") + key.core; }

}  // namespace ov::app
