#include "bridge/routes/master_bodies.h"

namespace ov::bridge {

const Body& CompanyRequest::schema() {
  static const Body body = {optional("company", Type::text(), "")};
  return body;
}

CompanyRequest CompanyRequest::read(const Json& checked) { return {trimmed_text(checked, "company")}; }

const Body& LedgerRequest::schema() {
  static const Body body = {required("name", Type::text()), required("parent", Type::text()),
                            optional("newName", Type::text(), ""), optional("create", Type::boolean(), false)};
  return body;
}

LedgerRequest LedgerRequest::read(const Json& checked) {
  return {{trimmed_text(checked, "name"), trimmed_text(checked, "parent"), trimmed_text(checked, "newName"),
           checked.value("create", false)}};
}

const Body& VoucherTypeRequest::schema() {
  static const Body body = {required("name", Type::text()), optional("parent", Type::text(), "Payment")};
  return body;
}

VoucherTypeRequest VoucherTypeRequest::read(const Json& checked) {
  VoucherTypeRequest request{trimmed_text(checked, "name"), trimmed_text(checked, "parent")};
  if (request.parent.empty()) request.parent = "Payment";
  return request;
}

}  // namespace ov::bridge
