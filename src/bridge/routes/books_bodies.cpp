#include "bridge/routes/books_bodies.h"

#include "tally/xml_escape.h"
#include "util/text.h"

namespace ov::bridge {
namespace {

Field text_or_null(const char* name) { return optional(name, Type::text().or_null(), nullptr); }

// null stays none; any text (empty included) is kept as sent.
std::optional<std::string> nullable_text(const Json& body, const char* field) {
  const Json& value = body.value(field, Json());
  if (!value.is_string()) return std::nullopt;
  return value.get<std::string>();
}

// Null and empty (after trimming) both count as absent.
std::optional<std::string> given_text(const Json& body, const char* field) {
  std::optional<std::string> value = nullable_text(body, field);
  if (!value || util::trim(*value).empty()) return std::nullopt;
  return value;
}

}  // namespace

const Body& ReconSetRequest::schema() {
  static const Body body = {optional(
      "edits",
      Type::list_of(Type::record({required("remoteId", Type::text()), required("bank", Type::text()),
                                  optional("date", Type::text(), ""), text_or_null("bankDate"),
                                  text_or_null("narration"), text_or_null("voucherType"), text_or_null("ledger")})),
      Json::array())};
  return body;
}

const Body& VoucherBulkRequest::schema() {
  static const Body body = {optional("remoteIds", Type::list_of(Type::text()), Json::array()),
                            text_or_null("ledger"),
                            text_or_null("narration"),
                            text_or_null("voucherType"),
                            text_or_null("date"),
                            text_or_null("findText"),
                            text_or_null("replaceText"),
                            optional("preview", Type::boolean(), false)};
  return body;
}

const Body& LedgerBulkRequest::schema() {
  static const Body body = {optional("names", Type::list_of(Type::text()), Json::array()), text_or_null("parent"),
                            text_or_null("prefix"), text_or_null("suffix")};
  return body;
}

const Body& UndoRequest::schema() {
  static const Body body = {required("stamp", Type::text()), optional("dryRun", Type::boolean(), false),
                            optional("deleteLedgers", Type::list_of(Type::text()), Json::array())};
  return body;
}

ReconSetRequest ReconSetRequest::read(const Json& body) {
  ReconSetRequest request;
  std::vector<ReconSetEdit>& edits = request.edits;
  for (const Json& e : body.value("edits", Json::array())) {
    ReconSetEdit edit{trimmed_text(e, "remoteId"), trimmed_text(e, "bank"), trimmed_text(e, "date"), nullable_text(e, "bankDate"),
                      nullable_text(e, "narration"), given_text(e, "voucherType"), given_text(e, "ledger")};
    if (!edit.remote_id.empty() && !edit.bank.empty()) edits.push_back(std::move(edit));
  }
  return request;
}

VoucherBulkRequest VoucherBulkRequest::read(const Json& body) {
  VoucherBulkRequest request;
  jobs::VoucherEditInput& input = request.input;
  for (const Json& id : body.value("remoteIds", Json::array())) input.remote_ids.push_back(id.get<std::string>());
  input.date = given_text(body, "date");
  input.preview = body["preview"].get<bool>();
  books::VoucherBulkEdit& edit = input.edit;
  if (auto ledger = given_text(body, "ledger")) edit.ledger = std::string(util::trim(*ledger));
  edit.narration = given_text(body, "narration");
  if (auto type = given_text(body, "voucherType")) edit.voucher_type = std::string(util::trim(*type));
  // The text to find is taken as typed: spaces around it may be what the user means to replace.
  edit.find_text = given_text(body, "findText");
  edit.replace_text = nullable_text(body, "replaceText").value_or("");
  return request;
}

LedgerBulkRequest LedgerBulkRequest::read(const Json& body) {
  LedgerBulkRequest request;
  books::LedgerBulkEdit& edit = request.edit;
  for (const Json& name : body.value("names", Json::array())) edit.names.push_back(name.get<std::string>());
  if (auto parent = given_text(body, "parent")) edit.parent = std::string(util::trim(*parent));
  edit.prefix = nullable_text(body, "prefix").value_or("");
  edit.suffix = nullable_text(body, "suffix").value_or("");
  return request;
}

UndoRequest UndoRequest::read(const Json& body) {
  UndoRequest request{trimmed_text(body, "stamp"), body.value("dryRun", false), {}};
  for (const Json& name : body.value("deleteLedgers", Json::array()))
    if (!util::trim(name.get<std::string>()).empty()) request.delete_ledgers.push_back(name.get<std::string>());
  return request;
}

const Body& ReconUndoRequest::schema() {
  static const Body body = {required("runId", Type::integer())};
  return body;
}

ReconUndoRequest ReconUndoRequest::read(const Json& body) { return {body.value("runId", 0)}; }

const Body& ReconMatchRequest::schema() {
  const Type smart_data = Type::record({optional("headers", Type::list(), Json::array()),
                                        optional("rows", Type::list_of(Type::list()), Json::array())});
  static const Body body = {required("bank", Type::text()), required("smartData", smart_data)};
  return body;
}

ReconMatchRequest ReconMatchRequest::read(const Json& body) {
  static const Json kNoStatement = Json::object();
  auto it = body.find("smartData");
  return {tally::clean_text(trimmed_text(body, "bank")), it != body.end() ? &*it : &kNoStatement};
}

const Body& ReconRejectRequest::schema() {
  static const Body body = {required("rowKey", Type::text()), required("lineKey", Type::text())};
  return body;
}

ReconRejectRequest ReconRejectRequest::read(const Json& body) {
  return {body.value("rowKey", ""), body.value("lineKey", "")};
}

const Body& BrsExportRequest::schema() {
  static const Body body = {required("bank", Type::text()), required("asOf", Type::text()),
                            optional("fileName", Type::text(), "")};
  return body;
}

BrsExportRequest BrsExportRequest::read(const Json& body) {
  return {tally::clean_text(trimmed_text(body, "bank")), trimmed_text(body, "asOf"), trimmed_text(body, "fileName")};
}

}  // namespace ov::bridge
