#include "bridge/routes/master_bodies.h"

#include "util/text.h"

namespace ov::bridge {
namespace {

std::string trimmed(const Json& body, const char* field) {
  return std::string(util::trim(body.value(field, std::string())));
}

}  // namespace

const Body& CompanyRequest::schema() {
  static const Body body = {optional("company", Type::text(), "")};
  return body;
}

CompanyRequest CompanyRequest::read(const Json& checked) { return {trimmed(checked, "company")}; }

const Body& LedgerRequest::schema() {
  static const Body body = {required("name", Type::text()), required("parent", Type::text()),
                            optional("newName", Type::text(), ""), optional("create", Type::boolean(), false)};
  return body;
}

LedgerRequest LedgerRequest::read(const Json& checked) {
  return {trimmed(checked, "name"), trimmed(checked, "parent"), trimmed(checked, "newName"),
          checked.value("create", false)};
}

const Body& VoucherTypeRequest::schema() {
  static const Body body = {required("name", Type::text()), optional("parent", Type::text(), "Payment")};
  return body;
}

VoucherTypeRequest VoucherTypeRequest::read(const Json& checked) {
  VoucherTypeRequest request{trimmed(checked, "name"), trimmed(checked, "parent")};
  if (request.parent.empty()) request.parent = "Payment";
  return request;
}

}  // namespace ov::bridge
