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

Json list_or_empty(const Json& value) { return value.is_array() ? value : Json::array(); }

bool has_rows(const Json& data) {
  const Json& rows = member(data, "rows");
  return rows.is_array() && !rows.empty();
}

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

// Takes the members it keeps out of `from`: a stored conversion runs to tens of megabytes.
static Json take(Json& from, const char* name) {
  if (!from.is_object()) return Json();
  auto it = from.find(name);
  return it == from.end() ? Json() : std::move(*it);
}

static Json take_object(Json& from, const char* name) {
  Json value = take(from, name);
  return value.is_object() ? std::move(value) : Json::object();
}

static Json take_list(Json& from, const char* name) {
  Json value = take(from, name);
  return value.is_array() ? std::move(value) : Json::array();
}

ReopenOutcome shape_conversion(Json reply) {
  Json wrapped = take(reply, "conversion");
  Json conversion = wrapped.is_object() && !wrapped.empty() ? std::move(wrapped) : std::move(reply);
  Json metadata = take_object(conversion, "metadata");
  Json smart = take_object(metadata, "smartData");
  Json raw = take_object(metadata, "rawData");

  ReopenOutcome outcome;
  if (!has_rows(smart) && !has_rows(raw)) {
    outcome.kind = ReopenOutcome::Kind::gone;
    return outcome;
  }
  Json headers = take_list(smart, "headers");
  if (headers.empty()) headers = Json::array({"Date", "Description", "Withdrawal", "Deposit", "Balance"});
  Json bank = take(metadata, "bankName");
  if (bank.is_null()) bank = take(conversion, "bankName");
  outcome.kind = ReopenOutcome::Kind::found;
  // Member by member into objects with room reserved: an initializer list copies its values,
  // and an ordered object that grows copies the members it holds.
  Json& out = outcome.members;
  out.get_ref<Json::object_t&>().reserve(5);
  for (const char* name : {"smartData", "rawData"}) out[name] = Json::object(), out[name].get_ref<Json::object_t&>().reserve(2);
  out["smartData"]["headers"] = std::move(headers);
  out["smartData"]["rows"] = take_list(smart, "rows");
  out["rawData"]["headers"] = take_list(raw, "headers");
  out["rawData"]["rows"] = take_list(raw, "rows");
  Json& meta = out["metadata"];
  meta["bankName"] = std::move(bank);
  for (const char* name : {"accountNumber", "accountHolder", "statementPeriod"}) meta[name] = take(metadata, name);
  out["fileName"] = take(conversion, "fileName");
  out["pagesProcessed"] = take(conversion, "pageCount");
  return outcome;
}

ReopenOutcome reopen_conversion(const SaasClient& client, const std::string& token, long long cid) {
  std::optional<Json> reply = client.conversion_detail(token, cid);
  if (!reply) return {};
  return shape_conversion(std::move(*reply));
}

}  // namespace ov::service
