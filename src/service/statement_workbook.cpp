#include "service/statement_workbook.h"

#include <utility>
#include <vector>

#include "util/text.h"

namespace ov::service {
namespace {

std::vector<std::string> words_of(std::string_view lowered) {
  std::vector<std::string> words(1);
  for (char c : lowered) {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
      words.back() += c;
    else if (!words.back().empty())
      words.emplace_back();
  }
  return words;
}

std::vector<WorkbookColumn> statement_columns(const Json& data) {
  std::vector<WorkbookColumn> out;
  if (data.is_object() && data.contains("headers") && data["headers"].is_array())
    for (const Json& h : data["headers"]) {
      std::string heading = cell_text(h);
      ColumnKind kind = statement_column_kind(heading);
      out.push_back({std::move(heading), kind});
    }
  return out;
}

const Json& rows_of(const Json& data) {
  static const Json none = Json::array();
  if (!data.is_object() || !data.contains("rows") || !data["rows"].is_array()) return none;
  return data["rows"];
}

// Each row gets exactly one cell per header: a missing cell is blank, cells beyond the last
// header are dropped.
void write_statement_sheet(Workbook& book, const std::string& name, const std::string& table, const Json& data) {
  std::vector<WorkbookColumn> columns = statement_columns(data);
  const Json& rows = rows_of(data);
  if (columns.empty()) {
    if (!rows.empty()) throw WorkbookError("the statement has rows but no column headers");
    return;
  }
  const size_t width = columns.size();
  TableSheet& sheet = book.add_table_sheet(name, table, std::move(columns));
  static const Json missing = "";
  for (const Json& row : rows) {
    sheet.add_row();
    const size_t present = row.is_array() ? row.size() : 0;
    for (size_t c = 0; c < width; ++c) sheet.value(c, c < present ? row[c] : missing);
  }
}

std::vector<WorkbookField> account_fields(const Json& metadata, size_t transactions, const std::string& exported_at) {
  static constexpr std::pair<const char*, const char*> FIELDS[] = {{"Bank Name", "bankName"},
                                                                  {"Account Number", "accountNumber"},
                                                                  {"Account Holder", "accountHolder"},
                                                                  {"IFSC Code", "ifscCode"},
                                                                  {"Statement Period", "statementPeriod"}};
  std::vector<WorkbookField> out;
  for (const auto& [label, member] : FIELDS) {
    if (!metadata.is_object() || !metadata.contains(member)) continue;
    std::string value = cell_text(metadata[member]);
    if (!value.empty()) out.push_back({label, std::move(value)});
  }
  out.push_back({"Transactions", static_cast<double>(transactions)});
  out.push_back({"Exported", exported_at});
  return out;
}

}  // namespace

ColumnKind statement_column_kind(std::string_view header) {
  const std::string h = util::to_lower_ascii(header);
  if (h.find("date") != std::string::npos) return ColumnKind::date;
  for (const std::string& word : words_of(h))
    if (word == "dt") return ColumnKind::date;
  for (const char* word : {"withdraw", "deposit", "debit", "credit", "balance", "amount"})
    if (h.find(word) != std::string::npos) return ColumnKind::money;
  return ColumnKind::text;
}

void write_statement(Workbook& book, const Json& smart, const Json& raw, const Json& metadata,
                     const std::string& exported_at) {
  write_statement_sheet(book, "Smart Data", "SmartData", smart);
  // The service's raw rows are worth a sheet only when they say something the Smart Data does not.
  if (!statement_columns(raw).empty() && raw != smart) write_statement_sheet(book, "Raw Data", "RawData", raw);
  book.add_fields_sheet("Account Information", account_fields(metadata, rows_of(smart).size(), exported_at));
}

}  // namespace ov::service
