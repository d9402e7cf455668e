#include "service/conversions.h"

#include "service/saas_client.h"
#include "util/text.h"

namespace ov::service {
namespace {

const Json& member(const Json& object, const char* name) {
  static const Json null_value;
  if (!object.is_object()) return null_value;
  auto it = object.find(name);
  return it == object.end() ? null_value : *it;
}

Json object_or_empty(const Json& value) { return value.is_object() ? value : Json::object(); }
Json list_or_empty(const Json& value) { return value.is_array() ? value : Json::array(); }

bool has_rows(const Json& data) { return !list_or_empty(member(data, "rows")).empty(); }

Json null_when_absent(const Json& value) { return value.is_null() ? Json() : value; }

}  // namespace

bool is_pdf_name(const std::string& name) {
  return name.size() >= 4 && util::to_lower_ascii(std::string_view(name).substr(name.size() - 4)) == ".pdf";
}

ConvertOutcome convert_statement(const SaasClient& client, const std::string& token, const std::string& filename,
                                 const std::string& bytes) {
  ConvertReply reply = client.convert(token, filename.empty() ? "statement.pdf" : filename, bytes);
  ConvertOutcome outcome;
  const Json& success = member(reply.body, "success");
  if (reply.status == 200 && !(success.is_boolean() && !success.get<bool>())) {
    outcome.ok = true;
    outcome.members = reply.body;
    return outcome;
  }
  const Json& error = member(reply.body, "error");
  outcome.error = error.is_string() && !error.get<std::string>().empty() ? error.get<std::string>() : "Conversion failed.";
  outcome.status = reply.status >= 400 && reply.status <= 599 ? static_cast<int>(reply.status) : 400;
  return outcome;
}

Json recent_conversions(const SaasClient& client, const std::string& token) {
  return list_or_empty(member(client.conversions(token, 20), "conversions"));
}

ReopenOutcome shape_conversion(const Json& reply) {
  const Json& wrapped = member(reply, "conversion");
  const Json& conversion = wrapped.is_object() && !wrapped.empty() ? wrapped : reply;
  const Json metadata = object_or_empty(member(conversion, "metadata"));
  const Json smart = object_or_empty(member(metadata, "smartData"));
  const Json raw = object_or_empty(member(metadata, "rawData"));

  ReopenOutcome outcome;
  if (!has_rows(smart) && !has_rows(raw)) {
    outcome.kind = ReopenOutcome::Kind::gone;
    return outcome;
  }
  Json headers = list_or_empty(member(smart, "headers"));
  if (headers.empty()) headers = Json::array({"Date", "Description", "Withdrawal", "Deposit", "Balance"});
  const Json& bank = member(metadata, "bankName");
  outcome.kind = ReopenOutcome::Kind::found;
  outcome.members = Json{
      {"smartData", {{"headers", headers}, {"rows", list_or_empty(member(smart, "rows"))}}},
      {"rawData", {{"headers", list_or_empty(member(raw, "headers"))}, {"rows", list_or_empty(member(raw, "rows"))}}},
      {"metadata",
       {{"bankName", null_when_absent(bank.is_null() ? member(conversion, "bankName") : bank)},
        {"accountNumber", null_when_absent(member(metadata, "accountNumber"))},
        {"accountHolder", null_when_absent(member(metadata, "accountHolder"))},
        {"statementPeriod", null_when_absent(member(metadata, "statementPeriod"))}}},
      {"fileName", member(conversion, "fileName")},
      {"pagesProcessed", member(conversion, "pageCount")}};
  return outcome;
}

ReopenOutcome reopen_conversion(const SaasClient& client, const std::string& token, long long cid) {
  std::optional<Json> reply = client.conversion_detail(token, cid);
  if (!reply) return {};
  return shape_conversion(*reply);
}

}  // namespace ov::service
