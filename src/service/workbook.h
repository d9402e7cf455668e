#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

#include "util/json.h"

namespace ov::service {

// The workbook could not be written; the message is the reason, for the user.
class WorkbookError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Longest text a workbook cell holds, in characters; longer texts are cut.
inline constexpr size_t MAX_CELL_CHARS = 32767;
// Data rows whose texts size a column.
inline constexpr size_t WIDTH_SAMPLE_ROWS = 400;

// Writes a statement's workbook at `out_path` (replacing a file there): the sheet "Smart Data"
// from `smart` (headers and rows), "Raw Data" from `raw` when it has headers, and "Account
// Information" from `metadata` with the row count and `exported_at` (local "DD-MM-YYYY
// HH:MM"). Data sheets have a styled, frozen header row, date and money columns by their
// headers, widths from the first rows and an Excel table when the headers allow one. Every
// text is written as text, never as a formula. Throws WorkbookError.
void build_workbook(const Json& smart, const Json& raw, const Json& metadata, const std::filesystem::path& out_path,
                    const std::string& exported_at);

}  // namespace ov::service
