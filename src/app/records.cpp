#include "app/records.h"

#include <variant>

namespace ov::app {
namespace {

std::string text_of(const Json& record, std::string_view field) {
  auto it = record.find(field);
  return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

double number_of(const Json& record, std::string_view field) {
  auto it = record.find(field);
  return it != record.end() && it->is_number() ? it->get<double>() : 0;
}

bool flag_of(const Json& record, std::string_view field) {
  auto it = record.find(field);
  return it != record.end() && it->is_boolean() && it->get<bool>();
}

// Where a field of a record lives, by its type.
template <class R>
using Place = std::variant<std::string R::*, double R::*, bool R::*, int R::*>;

template <class R>
struct Field {
  const char* key;
  Place<R> place;
};

// The fields in the state file's member order.
const Field<VoucherFields> VOUCHER_FIELDS[] = {
    {"remoteId", &VoucherFields::remote_id},       {"date", &VoucherFields::date},
    {"narration", &VoucherFields::narration},      {"amount", &VoucherFields::amount},
    {"isDebit", &VoucherFields::is_debit},         {"ledger", &VoucherFields::ledger},
    {"voucherType", &VoucherFields::voucher_type}, {"bankLedger", &VoucherFields::bank_ledger},
    {"accountHolder", &VoucherFields::account_holder},
};
const Field<Lesson> LESSON_FIELDS[] = {
    {"core", &Lesson::core},   {"isDebit", &Lesson::is_debit},         {"ledger", &Lesson::ledger},
    {"voucherType", &Lesson::voucher_type}, {"count", &Lesson::count}, {"last", &Lesson::last},
};

void read_field(const Json& j, const char* key, std::string& out) { out = text_of(j, key); }
void read_field(const Json& j, const char* key, double& out) { out = number_of(j, key); }
void read_field(const Json& j, const char* key, bool& out) { out = flag_of(j, key); }
// A count of rows, at least the one row that made the record.
void read_field(const Json& j, const char* key, int& out) {
  const double count = number_of(j, key);
  out = count >= 1 && count < 1e9 ? static_cast<int>(count) : 1;
}

template <class R, size_t N>
void put_fields(Json& j, const R& record, const Field<R> (&fields)[N]) {
  for (const auto& field : fields) std::visit([&](auto place) { j[field.key] = record.*place; }, field.place);
}

// A value that is not an object reads as the empty record.
template <class R, size_t N>
void take_fields(const Json& j, R& record, const Field<R> (&fields)[N]) {
  if (!j.is_object()) return;
  for (const auto& field : fields) std::visit([&](auto place) { read_field(j, field.key, record.*place); }, field.place);
}

Json fields_json(const VoucherFields& f) {
  Json j = Json::object();
  put_fields(j, f, VOUCHER_FIELDS);
  return j;
}

}  // namespace

Json to_json(const ParkedRecord& record) {
  Json j = fields_json(record);
  j["fingerprint"] = record.fingerprint;
  return j;
}

Json to_json(const VoucherRecord& record) {
  Json j = fields_json(record);
  j["importedAt"] = record.imported_at;
  if (!record.fingerprint.empty()) j["fingerprint"] = record.fingerprint;
  return j;
}

ParkedRecord parked_record_from(const Json& value) {
  ParkedRecord record;
  take_fields(value, static_cast<VoucherFields&>(record), VOUCHER_FIELDS);
  if (value.is_object()) record.fingerprint = text_of(value, "fingerprint");
  return record;
}

VoucherRecord voucher_record_from(const Json& value) {
  VoucherRecord record;
  take_fields(value, static_cast<VoucherFields&>(record), VOUCHER_FIELDS);
  if (!value.is_object()) return record;
  record.imported_at = text_of(value, "importedAt");
  record.fingerprint = text_of(value, "fingerprint");
  return record;
}

std::string_view remote_id_of(const Json& value) {
  if (!value.is_object()) return {};
  auto it = value.find("remoteId");
  return it != value.end() && it->is_string() ? std::string_view(it->get_ref<const std::string&>()) : std::string_view();
}

VoucherRecord voucher_record_of(const ParkedRecord& parked, const std::string& when) {
  return VoucherRecord{static_cast<const VoucherFields&>(parked), when, ""};
}

Json to_json(const Lesson& lesson) {
  Json j = Json::object();
  put_fields(j, lesson, LESSON_FIELDS);
  return j;
}

Lesson lesson_from(const Json& value) {
  Lesson lesson;
  take_fields(value, lesson, LESSON_FIELDS);
  return lesson;
}

std::string lesson_index_key(const LessonKey& key) { return (key.is_debit ? "d|" : "c|") + key.core; }

}  // namespace ov::app
