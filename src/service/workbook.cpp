#include "service/workbook.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_set>
#include <vector>

#include "service/cell_values.h"
#include "util/path_text.h"
#include "util/text.h"

namespace ov::service {
namespace {

constexpr lxw_color_t HEADER_FILL = 0x2563EB;
constexpr lxw_color_t HEADER_FONT_COLOUR = 0xFFFFFF;
constexpr double HEADER_FONT_SIZE = 11;
constexpr const char* DATE_FMT = "DD-MM-YYYY";
constexpr const char* MONEY_FMT = "#,##0.00";
constexpr size_t MAX_TABLE_HEADER_CHARS = 255;
// A workbook keeps 15 significant digits: longer whole numbers (account and cheque numbers)
// would come back altered, so they are kept as text.
constexpr double LARGEST_EXACT_WHOLE = 1e15;

enum class ColumnKind { plain, date, money };

ColumnKind classify(const std::string& header) {
  std::string h = util::to_lower_ascii(header);
  if (h.find("date") != std::string::npos) return ColumnKind::date;
  for (const char* word : {"withdraw", "deposit", "debit", "credit", "balance", "amount"})
    if (h.find(word) != std::string::npos) return ColumnKind::money;
  return ColumnKind::plain;
}

size_t char_count(std::string_view s) {
  size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

// At most MAX_CELL_CHARS characters, cut at a character boundary.
std::string_view cut_for_cell(std::string_view s) {
  if (s.size() <= MAX_CELL_CHARS) return s;
  size_t chars = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 && chars++ == MAX_CELL_CHARS) return s.substr(0, i);
  }
  return s;
}

struct Formats {
  lxw_format* header;       // data sheets: fill, font, centred, wrapped
  lxw_format* info_header;  // Account Information: fill and font only
  lxw_format* date;
  lxw_format* money;
};

lxw_format* header_base(lxw_workbook* wb) {
  lxw_format* f = workbook_add_format(wb);
  format_set_bg_color(f, HEADER_FILL);
  format_set_pattern(f, LXW_PATTERN_SOLID);
  format_set_bold(f);
  format_set_font_color(f, HEADER_FONT_COLOUR);
  format_set_font_size(f, HEADER_FONT_SIZE);
  return f;
}

Formats make_formats(lxw_workbook* wb) {
  Formats f{};
  f.header = header_base(wb);
  format_set_align(f.header, LXW_ALIGN_CENTER);
  format_set_align(f.header, LXW_ALIGN_VERTICAL_CENTER);
  format_set_text_wrap(f.header);
  f.info_header = header_base(wb);
  f.date = workbook_add_format(wb);
  format_set_num_format(f.date, DATE_FMT);
  f.money = workbook_add_format(wb);
  format_set_num_format(f.money, MONEY_FMT);
  return f;
}

std::string text_of_unwritable(double d) {
  if (std::isnan(d)) return "NaN";
  return d < 0 ? "-Infinity" : "Infinity";
}

bool exact_in_workbook(double d) { return !(std::fabs(d) >= LARGEST_EXACT_WHOLE && std::floor(d) == d); }

void write_text(lxw_worksheet* ws, lxw_row_t r, lxw_col_t c, std::string_view text, lxw_format* fmt) {
  if (text.empty()) {
    worksheet_write_blank(ws, r, c, fmt);
    return;
  }
  std::string cut(cut_for_cell(text));
  worksheet_write_string(ws, r, c, cut.c_str(), fmt);
}

// A cell's value as it came: text as text, numbers as numbers when a workbook holds them
// exactly, anything else as its text.
void write_as_received(lxw_worksheet* ws, lxw_row_t r, lxw_col_t c, const Json& value, lxw_format* fmt) {
  if (value.is_boolean()) {
    worksheet_write_boolean(ws, r, c, value.get<bool>(), fmt);
  } else if (value.is_number_integer()) {
    double d = value.get<double>();
    if (exact_in_workbook(d))
      worksheet_write_number(ws, r, c, d, fmt);
    else
      write_text(ws, r, c, value.dump(), fmt);
  } else if (value.is_number_float()) {
    double d = value.get<double>();
    if (std::isfinite(d))
      worksheet_write_number(ws, r, c, d, fmt);
    else
      write_text(ws, r, c, text_of_unwritable(d), fmt);
  } else {
    write_text(ws, r, c, cell_text(value), fmt);
  }
}

void write_cell(lxw_worksheet* ws, lxw_row_t r, lxw_col_t c, ColumnKind kind, const Json& value, const Formats& f) {
  switch (kind) {
    case ColumnKind::date:
      if (auto date = parse_date(value)) {
        lxw_datetime dt{date->year, date->month, date->day, 0, 0, 0.0};
        worksheet_write_datetime(ws, r, c, &dt, f.date);
      } else {
        write_as_received(ws, r, c, value, f.date);
      }
      return;
    case ColumnKind::money: {
      auto number = parse_number(value);
      if (number && exact_in_workbook(*number))
        worksheet_write_number(ws, r, c, *number, f.money);
      else if (!util::trim(cell_text(value)).empty())
        write_as_received(ws, r, c, value, f.money);
      else
        worksheet_write_blank(ws, r, c, f.money);
      return;
    }
    case ColumnKind::plain:
      write_as_received(ws, r, c, value, nullptr);
      return;
  }
}

// An Excel table needs distinct, non-empty column names of at most 255 characters; other
// headers leave the sheet without a table rather than make an invalid file.
bool headers_make_a_table(const std::vector<std::string>& headers) {
  std::unordered_set<std::string> seen;
  for (const std::string& h : headers) {
    if (util::trim(h).empty() || char_count(h) > MAX_TABLE_HEADER_CHARS) return false;
    if (!seen.insert(util::to_lower_ascii(h)).second) return false;
  }
  return true;
}

void add_table(lxw_worksheet* ws, const std::vector<std::string>& headers, size_t rows, const char* name,
               lxw_format* header_format) {
  if (rows == 0 || !headers_make_a_table(headers)) return;
  // Each column names its header and its format: without them the library writes the header
  // row again as "Column1", "Column2", … unformatted.
  std::vector<lxw_table_column> columns(headers.size());
  std::vector<lxw_table_column*> pointers;
  for (size_t i = 0; i < headers.size(); ++i) {
    columns[i].header = const_cast<char*>(headers[i].c_str());
    columns[i].header_format = header_format;
    pointers.push_back(&columns[i]);
  }
  pointers.push_back(nullptr);
  lxw_table_options options{};
  options.name = const_cast<char*>(name);
  options.style_type = LXW_TABLE_STYLE_TYPE_MEDIUM;
  options.style_type_number = 2;
  options.columns = pointers.data();
  // A refusal leaves the sheet without a table; the data is written either way.
  worksheet_add_table(ws, 0, 0, static_cast<lxw_row_t>(rows), static_cast<lxw_col_t>(headers.size() - 1), &options);
}

std::vector<std::string> header_texts(const Json& data) {
  std::vector<std::string> out;
  if (data.is_object() && data.contains("headers") && data["headers"].is_array())
    for (const Json& h : data["headers"]) out.push_back(std::string(cut_for_cell(cell_text(h))));
  return out;
}

const Json& rows_of(const Json& data) {
  static const Json none = Json::array();
  if (!data.is_object() || !data.contains("rows") || !data["rows"].is_array()) return none;
  return data["rows"];
}

void write_sheet(lxw_worksheet* ws, const Json& data, const char* table_name, const Formats& f) {
  const std::vector<std::string> headers = header_texts(data);
  const Json& rows = rows_of(data);
  if (headers.empty()) {
    if (!rows.empty()) throw WorkbookError("the statement has rows but no column headers");
    return;
  }
  if (headers.size() > LXW_COL_MAX || rows.size() >= LXW_ROW_MAX)
    throw WorkbookError("the statement is larger than a worksheet can hold");

  std::vector<ColumnKind> kinds;
  std::vector<size_t> widths;
  for (size_t c = 0; c < headers.size(); ++c) {
    worksheet_write_string(ws, 0, static_cast<lxw_col_t>(c), headers[c].c_str(), f.header);
    kinds.push_back(classify(headers[c]));
    widths.push_back(char_count(headers[c]));
  }
  static const Json missing = "";
  for (size_t r = 0; r < rows.size(); ++r) {
    const Json& row = rows[r];
    const size_t present = row.is_array() ? row.size() : 0;
    for (size_t c = 0; c < headers.size(); ++c) {
      const Json& value = c < present ? row[c] : missing;
      if (r < WIDTH_SAMPLE_ROWS) widths[c] = std::max(widths[c], char_count(cell_text(value)));
      write_cell(ws, static_cast<lxw_row_t>(r + 1), static_cast<lxw_col_t>(c), kinds[c], value, f);
    }
  }
  for (size_t c = 0; c < headers.size(); ++c) {
    double width = static_cast<double>(std::clamp<size_t>(widths[c] + 2, 10, 55));
    worksheet_set_column(ws, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), width, nullptr);
  }
  worksheet_freeze_panes(ws, 1, 0);
  add_table(ws, headers, rows.size(), table_name, f.header);
}

// Metadata values are labels for the reader: always text, whatever type the service sent.
void write_account_information(lxw_worksheet* ws, const Json& metadata, size_t transactions,
                               const std::string& exported_at, const Formats& f) {
  static constexpr std::pair<const char*, const char*> FIELDS[] = {{"Bank Name", "bankName"},
                                                                  {"Account Number", "accountNumber"},
                                                                  {"Account Holder", "accountHolder"},
                                                                  {"IFSC Code", "ifscCode"},
                                                                  {"Statement Period", "statementPeriod"}};
  worksheet_write_string(ws, 0, 0, "Field", f.info_header);
  worksheet_write_string(ws, 0, 1, "Value", f.info_header);
  lxw_row_t row = 1;
  for (const auto& [label, member] : FIELDS) {
    if (!metadata.is_object() || !metadata.contains(member)) continue;
    std::string value = cell_text(metadata[member]);
    if (value.empty()) continue;
    worksheet_write_string(ws, row, 0, label, nullptr);
    write_text(ws, row, 1, value, nullptr);
    ++row;
  }
  worksheet_write_string(ws, row, 0, "Transactions", nullptr);
  worksheet_write_number(ws, row, 1, static_cast<double>(transactions), nullptr);
  ++row;
  worksheet_write_string(ws, row, 0, "Exported", nullptr);
  worksheet_write_string(ws, row, 1, exported_at.c_str(), nullptr);
  worksheet_set_column(ws, 0, 0, 22, nullptr);
  worksheet_set_column(ws, 1, 1, 46, nullptr);
}

struct WorkbookCloser {
  void operator()(lxw_workbook* wb) const {
    if (wb) workbook_close(wb);  // only after a failure: the file left behind is removed
  }
};

}  // namespace

void build_workbook(const Json& smart, const Json& raw, const Json& metadata, const std::filesystem::path& out_path,
                    const std::string& exported_at) {
  std::error_code ec;
  if (out_path.has_parent_path()) std::filesystem::create_directories(out_path.parent_path(), ec);
  const std::string file = util::path_to_utf8(out_path);
  std::unique_ptr<lxw_workbook, WorkbookCloser> wb(workbook_new(file.c_str()));
  if (!wb) throw WorkbookError("the workbook could not be started");
  const Formats f = make_formats(wb.get());
  try {
    write_sheet(workbook_add_worksheet(wb.get(), "Smart Data"), smart, "SmartData", f);
    if (!header_texts(raw).empty()) write_sheet(workbook_add_worksheet(wb.get(), "Raw Data"), raw, "RawData", f);
    write_account_information(workbook_add_worksheet(wb.get(), "Account Information"), metadata, rows_of(smart).size(),
                              exported_at, f);
  } catch (...) {
    wb.reset();
    std::filesystem::remove(out_path, ec);
    throw;
  }
  lxw_error error = workbook_close(wb.release());
  if (error != LXW_NO_ERROR) {
    std::filesystem::remove(out_path, ec);
    throw WorkbookError(lxw_strerror(error));
  }
}

}  // namespace ov::service
