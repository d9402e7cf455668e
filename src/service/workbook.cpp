#include "service/workbook.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <system_error>
#include <unordered_set>

#include "util/money.h"
#include "util/path_text.h"
#include "util/text.h"

namespace ov::service {

struct SheetFormats {
  lxw_format* header;       // data sheets: fill, font, centred, wrapped
  lxw_format* info_header;  // sheets of fields: fill and font only
  lxw_format* date;
  lxw_format* money;
};

namespace {

constexpr lxw_color_t HEADER_FILL = 0x2563EB;
constexpr lxw_color_t HEADER_FONT_COLOUR = 0xFFFFFF;
constexpr double HEADER_FONT_SIZE = 11;
constexpr size_t MAX_TABLE_HEADER_CHARS = 255;
constexpr size_t MIN_WIDTH = 10, MAX_WIDTH = 55, WIDTH_PADDING = 2;
constexpr size_t DATE_CHARS = 10;  // DD-MM-YYYY
// A workbook keeps 15 significant digits: longer whole numbers (account and cheque numbers)
// would come back altered, so they are kept as text.
constexpr double LARGEST_EXACT_WHOLE = 1e15;
constexpr std::string_view RUPEE = "\u20B9";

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

lxw_format* header_base(lxw_workbook* wb) {
  lxw_format* f = workbook_add_format(wb);
  format_set_bg_color(f, HEADER_FILL);
  format_set_pattern(f, LXW_PATTERN_SOLID);
  format_set_bold(f);
  format_set_font_color(f, HEADER_FONT_COLOUR);
  format_set_font_size(f, HEADER_FONT_SIZE);
  return f;
}

SheetFormats make_formats(lxw_workbook* wb) {
  SheetFormats f{};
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

bool exact_in_workbook(double d) { return std::isfinite(d) && !(std::fabs(d) >= LARGEST_EXACT_WHOLE && std::floor(d) == d); }

std::string shortest_text(double d) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.15g", d);
  return buffer;
}

void write_text_cell(lxw_worksheet* ws, lxw_row_t r, lxw_col_t c, std::string_view text, lxw_format* fmt) {
  if (text.empty()) {
    worksheet_write_blank(ws, r, c, fmt);
    return;
  }
  std::string cut(cut_for_cell(text));
  worksheet_write_string(ws, r, c, cut.c_str(), fmt);
}

// An Excel table needs distinct, non-empty column names of at most 255 characters; other
// headings get a plain autofilter rather than make an invalid file.
bool headings_make_a_table(const std::vector<std::string>& headings) {
  std::unordered_set<std::string> seen;
  for (const std::string& h : headings) {
    if (util::trim(h).empty() || char_count(h) > MAX_TABLE_HEADER_CHARS) return false;
    if (!seen.insert(util::to_lower_ascii(h)).second) return false;
  }
  return true;
}

bool add_table(lxw_worksheet* ws, const std::vector<std::string>& headings, size_t rows, const std::string& name,
               lxw_format* header_format) {
  if (rows == 0 || !headings_make_a_table(headings)) return false;
  // Each column names its header and its format: without them the library writes the header
  // row again as "Column1", "Column2", … unformatted.
  std::vector<lxw_table_column> columns(headings.size());
  std::vector<lxw_table_column*> pointers;
  for (size_t i = 0; i < headings.size(); ++i) {
    columns[i].header = const_cast<char*>(headings[i].c_str());
    columns[i].header_format = header_format;
    pointers.push_back(&columns[i]);
  }
  pointers.push_back(nullptr);
  lxw_table_options options{};
  options.name = const_cast<char*>(name.c_str());
  options.style_type = LXW_TABLE_STYLE_TYPE_MEDIUM;
  options.style_type_number = 2;
  options.columns = pointers.data();
  return worksheet_add_table(ws, 0, 0, static_cast<lxw_row_t>(rows), static_cast<lxw_col_t>(headings.size() - 1),
                             &options) == LXW_NO_ERROR;
}

}  // namespace

std::string money_heading(std::string_view heading) {
  if (heading.find(RUPEE) != std::string_view::npos) return std::string(heading);
  return std::string(util::trim(heading)) + " (" + std::string(RUPEE) + ")";
}

std::string indian_grouped(double value) {
  std::string digits = util::paise_text(std::fabs(value));
  const size_t point = digits.find('.');
  std::string whole = digits.substr(0, point), grouped;
  // The last three digits, then pairs.
  size_t n = whole.size();
  for (size_t i = 0; i < n; ++i) {
    grouped += whole[i];
    size_t left = n - i - 1;
    if (left >= 3 && (left - 3) % 2 == 0) grouped += ',';
  }
  return (util::round_paise(value) < 0 ? "-" : "") + grouped + digits.substr(point);
}

TableSheet::TableSheet(lxw_worksheet* sheet, std::string table_name, std::vector<WorkbookColumn> columns,
                       const SheetFormats& formats)
    : sheet_(sheet), table_name_(std::move(table_name)), columns_(std::move(columns)), formats_(formats) {
  if (columns_.size() > LXW_COL_MAX) throw WorkbookError("the sheet has more columns than a worksheet can hold");
  for (size_t c = 0; c < columns_.size(); ++c) {
    const WorkbookColumn& column = columns_[c];
    std::string heading(cut_for_cell(column.kind == ColumnKind::money ? money_heading(column.heading) : column.heading));
    worksheet_write_string(sheet_, 0, static_cast<lxw_col_t>(c), heading.c_str(), formats_.header);
    widths_.push_back(char_count(heading));
    headings_.push_back(std::move(heading));
  }
}

void TableSheet::add_row() {
  if (rows_ + 1 >= LXW_ROW_MAX) throw WorkbookError("the sheet has more rows than a worksheet can hold");
  ++rows_;
}

lxw_format* TableSheet::format_of(size_t column) const {
  switch (columns_[column].kind) {
    case ColumnKind::date: return formats_.date;
    case ColumnKind::money: return formats_.money;
    case ColumnKind::text:
    case ColumnKind::number: return nullptr;
  }
  return nullptr;
}

void TableSheet::note_width(size_t column, size_t chars) {
  if (rows_ <= WIDTH_SAMPLE_ROWS) widths_[column] = std::max(widths_[column], chars);
}

void TableSheet::text(size_t column, std::string_view value) {
  note_width(column, char_count(value));
  write_text_cell(sheet_, static_cast<lxw_row_t>(rows_), static_cast<lxw_col_t>(column), value, format_of(column));
}

void TableSheet::number(size_t column, double value) {
  if (!exact_in_workbook(value)) {
    text(column, std::isfinite(value) ? shortest_text(value) : text_of_unwritable(value));
    return;
  }
  if (rows_ <= WIDTH_SAMPLE_ROWS)
    note_width(column, columns_[column].kind == ColumnKind::money ? indian_grouped(value).size()
                                                                  : shortest_text(value).size());
  worksheet_write_number(sheet_, static_cast<lxw_row_t>(rows_), static_cast<lxw_col_t>(column), value,
                         format_of(column));
}

void TableSheet::date(size_t column, CalendarDate value) {
  note_width(column, DATE_CHARS);
  lxw_datetime dt{value.year, value.month, value.day, 0, 0, 0.0};
  worksheet_write_datetime(sheet_, static_cast<lxw_row_t>(rows_), static_cast<lxw_col_t>(column), &dt,
                           formats_.date);
}

void TableSheet::tally_date(size_t column, std::string_view yyyymmdd) {
  if (auto d = parse_tally_date(yyyymmdd))
    date(column, *d);
  else
    text(column, yyyymmdd);
}

void TableSheet::write_as_received(size_t column, const Json& value) {
  const lxw_row_t r = static_cast<lxw_row_t>(rows_);
  const lxw_col_t c = static_cast<lxw_col_t>(column);
  if (value.is_boolean()) {
    note_width(column, 5);
    worksheet_write_boolean(sheet_, r, c, value.get<bool>(), format_of(column));
  } else if (value.is_number()) {
    const double d = value.get<double>();
    // Integers too long to be exact keep their digits as sent.
    if (value.is_number_integer() && !exact_in_workbook(d))
      text(column, value.dump());
    else
      number(column, d);
  } else {
    text(column, cell_text(value));
  }
}

void TableSheet::value(size_t column, const Json& value) {
  switch (columns_[column].kind) {
    case ColumnKind::date:
      if (auto d = parse_date(value)) return date(column, *d);
      return write_as_received(column, value);
    case ColumnKind::money:
      if (auto amount = parse_number(value); amount && exact_in_workbook(*amount)) return number(column, *amount);
      if (util::trim(cell_text(value)).empty()) {
        worksheet_write_blank(sheet_, static_cast<lxw_row_t>(rows_), static_cast<lxw_col_t>(column), formats_.money);
        return;
      }
      return write_as_received(column, value);
    case ColumnKind::text:
    case ColumnKind::number: return write_as_received(column, value);
  }
}

void TableSheet::finish() {
  for (size_t c = 0; c < columns_.size(); ++c) {
    const double width = static_cast<double>(std::clamp<size_t>(widths_[c] + WIDTH_PADDING, MIN_WIDTH, MAX_WIDTH));
    worksheet_set_column(sheet_, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), width, nullptr);
  }
  worksheet_freeze_panes(sheet_, 1, 0);
  if (columns_.empty()) return;
  // A table carries its own autofilter; without one the header row gets a plain one.
  if (!add_table(sheet_, headings_, rows_, table_name_, formats_.header))
    worksheet_autofilter(sheet_, 0, 0, static_cast<lxw_row_t>(rows_), static_cast<lxw_col_t>(columns_.size() - 1));
}

Workbook::Workbook(const std::filesystem::path& out_path) : path_(out_path) {
  std::error_code ec;
  if (out_path.has_parent_path()) std::filesystem::create_directories(out_path.parent_path(), ec);
  const std::string file = util::path_to_utf8(out_path);
  workbook_ = workbook_new(file.c_str());
  if (!workbook_) throw WorkbookError("the workbook could not be started");
  formats_ = std::make_unique<SheetFormats>(make_formats(workbook_));
}

Workbook::~Workbook() {
  if (!workbook_) return;
  // Not saved: whatever the library leaves behind goes.
  workbook_close(workbook_);
  std::error_code ec;
  std::filesystem::remove(path_, ec);
}

TableSheet& Workbook::add_table_sheet(const std::string& name, const std::string& table_name,
                                      std::vector<WorkbookColumn> columns) {
  lxw_worksheet* ws = workbook_add_worksheet(workbook_, name.c_str());
  if (!ws) throw WorkbookError("the sheet \"" + name + "\" could not be added");
  sheets_.push_back(std::unique_ptr<TableSheet>(new TableSheet(ws, table_name, std::move(columns), *formats_)));
  return *sheets_.back();
}

// Values are labels for the reader: texts stay texts, whatever they look like.
void Workbook::add_fields_sheet(const std::string& name, const std::vector<WorkbookField>& fields) {
  lxw_worksheet* ws = workbook_add_worksheet(workbook_, name.c_str());
  if (!ws) throw WorkbookError("the sheet \"" + name + "\" could not be added");
  worksheet_write_string(ws, 0, 0, "Field", formats_->info_header);
  worksheet_write_string(ws, 0, 1, "Value", formats_->info_header);
  lxw_row_t row = 1;
  for (const WorkbookField& field : fields) {
    write_text_cell(ws, row, 0, field.label, nullptr);
    if (const double* n = std::get_if<double>(&field.value))
      worksheet_write_number(ws, row, 1, *n, nullptr);
    else
      write_text_cell(ws, row, 1, std::get<std::string>(field.value), nullptr);
    ++row;
  }
  worksheet_set_column(ws, 0, 0, 22, nullptr);
  worksheet_set_column(ws, 1, 1, 46, nullptr);
}

void Workbook::save() {
  for (const auto& sheet : sheets_) sheet->finish();
  lxw_error error = workbook_close(workbook_);
  workbook_ = nullptr;
  if (error != LXW_NO_ERROR) {
    std::error_code ec;
    std::filesystem::remove(path_, ec);
    throw WorkbookError(lxw_strerror(error));
  }
}

}  // namespace ov::service
