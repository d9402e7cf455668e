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
  return j;
}

ParkedRecord parked_record_from(const Json& value) {
  return ParkedRecord{fields_from(value), value.is_object() ? text_of(value, "fingerprint") : std::string()};
}

VoucherRecord voucher_record_from(const Json& value) {
  return VoucherRecord{fields_from(value), value.is_object() ? text_of(value, "importedAt") : std::string()};
}

std::string_view remote_id_of(const Json& value) {
  if (!value.is_object()) return {};
  auto it = value.find("remoteId");
  return it != value.end() && it->is_string() ? std::string_view(it->get_ref<const std::string&>()) : std::string_view();
}

VoucherRecord voucher_record_of(const ParkedRecord& parked, const std::string& when) {
  return VoucherRecord{static_cast<const VoucherFields&>(parked), when};
}

}  // namespace ov::app
