#pragma once

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "service/cell_values.h"
#include "util/json.h"

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace ov::service {

struct SheetFormats;

// The workbook could not be written; the message is the reason, for the user.
class WorkbookError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Longest text a workbook cell holds, in characters; longer texts are cut.
inline constexpr size_t MAX_CELL_CHARS = 32767;
// Data rows whose texts size a column.
inline constexpr size_t WIDTH_SAMPLE_ROWS = 400;
// Amounts grouped the Indian way, in thousands, lakhs and crores: 12,84,315.40 and
// 1,23,45,678.00. A number format holds two conditions, so amounts below zero are grouped in
// thousands.
inline constexpr const char* MONEY_FMT = "[>=10000000]##\\,##\\,##\\,##0.00;[>=100000]##\\,##\\,##0.00;##,##0.00";
inline constexpr const char* DATE_FMT = "DD-MM-YYYY";

enum class ColumnKind {
  text,    // as written
  date,    // real dates shown DD-MM-YYYY
  money,   // amounts in MONEY_FMT; the heading says "(₹)"
  number,  // plain numbers (counts, row numbers)
};

struct WorkbookColumn {
  std::string heading;
  ColumnKind kind = ColumnKind::text;
};

// The heading a money column is given: `heading` + " (₹)", unless it names the rupee already.
std::string money_heading(std::string_view heading);

// `value` with two decimals, grouped as MONEY_FMT shows it ("12,84,315.40"); for the widths.
std::string indian_grouped(double value);

class Workbook;

// A data sheet: a styled header row that stays in view, typed columns, an autofilter (an
// Excel table when the headings allow one) and widths that fit the first rows. Cells are
// written into the current row, begun by add_row(); columns count from 0. Texts are written as
// texts, never as formulas. Owned by its Workbook.
class TableSheet {
 public:
  TableSheet(const TableSheet&) = delete;
  TableSheet& operator=(const TableSheet&) = delete;

  void add_row();
  void text(size_t column, std::string_view value);
  // A number in the column's format; a value a workbook cannot hold exactly (not finite, or a
  // whole number of 16 digits or more) goes in as its text.
  void number(size_t column, double value);
  void date(size_t column, CalendarDate value);
  // A TallyPrime date ("YYYYMMDD") as a date; any other text as it is.
  void tally_date(size_t column, std::string_view yyyymmdd);
  // A statement cell read by the column's kind: a date column's date, a money column's amount,
  // else (and when it does not read) the value as it came; blank stays empty.
  void value(size_t column, const Json& value);

  size_t rows() const { return rows_; }

 private:
  friend class Workbook;
  TableSheet(lxw_worksheet* sheet, std::string table_name, std::vector<WorkbookColumn> columns,
             const SheetFormats& formats);
  void finish();
  void note_width(size_t column, size_t chars);
  void write_as_received(size_t column, const Json& value);
  lxw_format* format_of(size_t column) const;

  lxw_worksheet* sheet_;
  std::string table_name_;
  std::vector<WorkbookColumn> columns_;
  std::vector<std::string> headings_;  // as written, with the money columns' "(₹)"
  std::vector<size_t> widths_;         // longest text of each column so far, in characters
  const SheetFormats& formats_;
  size_t rows_ = 0;
};

// One line of a sheet of fields ("Account Information"): a label and a text or a number.
struct WorkbookField {
  std::string label;
  std::variant<std::string, double> value;
};

// A workbook being written at one path (a file there is replaced when it is saved). Sheets
// come in the order added. Nothing is kept at the path unless save() succeeds. Not copyable;
// one thread.
class Workbook {
 public:
  explicit Workbook(const std::filesystem::path& out_path);  // throws WorkbookError
  ~Workbook();
  Workbook(const Workbook&) = delete;
  Workbook& operator=(const Workbook&) = delete;

  // A data sheet named `name` whose table is `table_name` (letters, digits and "_"). The sheet
  // lives as long as the workbook.
  TableSheet& add_table_sheet(const std::string& name, const std::string& table_name,
                              std::vector<WorkbookColumn> columns);
  // A sheet of two columns, "Field" and "Value", one line per field.
  void add_fields_sheet(const std::string& name, const std::vector<WorkbookField>& fields);
  // Finishes every sheet and writes the file. Throws WorkbookError (and leaves no file).
  void save();

 private:
  lxw_workbook* workbook_;
  std::filesystem::path path_;
  std::unique_ptr<SheetFormats> formats_;
  std::vector<std::unique_ptr<TableSheet>> sheets_;
};

}  // namespace ov::service
