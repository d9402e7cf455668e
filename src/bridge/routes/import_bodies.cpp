#include "bridge/routes/import_bodies.h"

#include "app/config.h"
#include "tally/xml_escape.h"
#include "util/text.h"

namespace ov::bridge {
namespace {

Body statement_fields() {
  const Type smart_data = Type::record({optional("headers", Type::list_of(Type::text()), Json::array()),
                                        optional("rows", Type::list_of(Type::list()), Json::array())});
  return {required("smartData", smart_data),
          required("bankLedger", Type::text()),
          optional("contraLedger", Type::text(), std::string(app::DEFAULT_CONTRA_LEDGER)),
          optional("fromDate", Type::text().or_null(), nullptr),
          optional("toDate", Type::text().or_null(), nullptr)};
}

// One row's edits in the grid, by the row's index: what the user changed, each of its own type
// (a ledger is text, never the number 5); a member left out or null leaves the row as it is.
Type row_edit() {
  const auto edit = [](const char* name, Type type) { return optional(name, type.or_null(), nullptr); };
  return Type::record({edit("include", Type::boolean()), edit("narration", Type::text()), edit("date", Type::text()),
                       edit("amount", Type::any()), edit("ledger", Type::text()), edit("voucherType", Type::text())});
}

Body import_fields() {
  Body fields = statement_fields();
  fields.push_back(optional("accountHolder", Type::text(), "Account Holder"));
  fields.push_back(optional("autoCreateLedgers", Type::boolean(), true));
  fields.push_back(optional("skipDuplicates", Type::boolean(), true));
  fields.push_back(optional("sendWithoutDayBookCheck", Type::boolean(), false));
  fields.push_back(optional("mapping", Type::map_of(row_edit()).or_null(), nullptr));
  fields.push_back(optional("dryRun", Type::boolean(), false));
  fields.push_back(optional("ledgerGroups", Type::map_of(Type::text()), Json::object()));
  return fields;
}

std::string text_or_empty(const Json& value) { return value.is_string() ? value.get<std::string>() : ""; }

}  // namespace

const Body& StatementRequest::schema() {
  static const Body body = statement_fields();
  return body;
}

const Body& ImportRequest::schema() {
  static const Body body = import_fields();
  return body;
}

StatementRequest StatementRequest::read(const Json& body) {
  StatementRequest request;
  static const Json kNoStatement = Json::object();
  auto it = body.find("smartData");
  request.smart_data = it != body.end() ? &*it : &kNoStatement;
  // Ledger names are looked up, created and recorded as TallyPrime receives them.
  request.bank_ledger = tally::clean_text(text_or_empty(body.value("bankLedger", Json())));
  request.contra_ledger = tally::clean_text(text_or_empty(body.value("contraLedger", Json())));
  const std::string from = text_or_empty(body.value("fromDate", Json()));
  const std::string to = text_or_empty(body.value("toDate", Json()));
  if (!from.empty() && !to.empty()) request.period = pipeline::DateRange{from, to};
  return request;
}

ImportRequest ImportRequest::read(const Json& body) {
  ImportRequest request;
  request.statement = StatementRequest::read(body);
  request.account_holder = tally::clean_text(text_or_empty(body.value("accountHolder", Json())));
  request.auto_create_ledgers = body.value("autoCreateLedgers", true);
  request.skip_duplicates = body.value("skipDuplicates", true);
  request.send_without_daybook_check = body.value("sendWithoutDayBookCheck", false);
  request.mapping = body.value("mapping", Json());
  request.dry_run = body.value("dryRun", false);
  if (auto groups = body.find("ledgerGroups"); groups != body.end() && groups->is_object())
    for (const auto& [name, group] : groups->items()) {
      const std::string cleaned = tally::clean_text(text_or_empty(group));
      if (!util::trim_spaces(cleaned).empty()) request.ledger_groups[tally::clean_text(name)] = cleaned;
    }
  return request;
}

const Body& ForgetLessonsRequest::schema() {
  static const Body body = {
      optional("company", Type::text(), ""),
      required("lessons", Type::list_of(Type::record({required("core", Type::text()), required("isDebit", Type::boolean())})))};
  return body;
}

ForgetLessonsRequest ForgetLessonsRequest::read(const Json& checked) {
  ForgetLessonsRequest request;
  request.company = std::string(util::trim(checked.value("company", std::string())));
  for (const Json& lesson : checked.value("lessons", Json::array()))
    request.lessons.push_back(app::LessonKey{lesson.value("core", std::string()), lesson.value("isDebit", false)});
  return request;
}

}  // namespace ov::bridge
