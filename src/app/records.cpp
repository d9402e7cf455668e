#include "app/records.h"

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

Json fields_json(const VoucherFields& f) {
  Json j = Json::object();
  j["remoteId"] = f.remote_id;
  j["date"] = f.date;
  j["narration"] = f.narration;
  j["amount"] = f.amount;
  j["isDebit"] = f.is_debit;
  j["ledger"] = f.ledger;
  j["voucherType"] = f.voucher_type;
  j["bankLedger"] = f.bank_ledger;
  j["accountHolder"] = f.account_holder;
  return j;
}

VoucherFields fields_from(const Json& j) {
  if (!j.is_object()) return {};
  return VoucherFields{text_of(j, "remoteId"),    text_of(j, "date"),        text_of(j, "narration"),
                       number_of(j, "amount"),    flag_of(j, "isDebit"),     text_of(j, "ledger"),
                       text_of(j, "voucherType"), text_of(j, "bankLedger"),  text_of(j, "accountHolder")};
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
  return ParkedRecord{fields_from(value), value.is_object() ? text_of(value, "fingerprint") : std::string()};
}

VoucherRecord voucher_record_from(const Json& value) {
  if (!value.is_object()) return {};
  return VoucherRecord{fields_from(value), text_of(value, "importedAt"), text_of(value, "fingerprint")};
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
  j["core"] = lesson.core;
  j["isDebit"] = lesson.is_debit;
  j["ledger"] = lesson.ledger;
  j["voucherType"] = lesson.voucher_type;
  j["count"] = lesson.count;
  j["last"] = lesson.last;
  return j;
}

Lesson lesson_from(const Json& value) {
  if (!value.is_object()) return {};
  Lesson lesson;
  lesson.core = text_of(value, "core");
  lesson.is_debit = flag_of(value, "isDebit");
  lesson.ledger = text_of(value, "ledger");
  lesson.voucher_type = text_of(value, "voucherType");
  const double count = number_of(value, "count");
  lesson.count = count >= 1 && count < 1e9 ? static_cast<int>(count) : 1;
  lesson.last = text_of(value, "last");
  return lesson;
}

std::string lesson_index_key(const LessonKey& key) { return (key.is_debit ? "d|" : "c|") + key.core; }

}  // namespace ov::app
