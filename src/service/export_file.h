#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "util/json.h"

namespace ov::service {

// The folder exports go to: "Downloads" in the home folder when it exists, else the home
// folder itself.
std::filesystem::path downloads_dir();

// "ordovan_" + the bank name with every run of characters other than ASCII letters and digits
// made one "_" (trimmed of "_"; "statement" when nothing is left) + "_" + `stamp`
// (local "YYYY-MM-DD_HHMMSS") + ".xlsx".
std::string safe_filename(const std::string& bank, const std::string& stamp);

// The part of a file name the user asked for that is kept: trimmed, and everything up to the
// last "/", "\" or ":" dropped, whichever system runs this.
std::string last_name_part(const std::string& name);

// Why a file name cannot be used on Windows or elsewhere (NUL or other control characters,
// any of <>:"|?*, a reserved device name such as CON or LPT1, a trailing dot or blank);
// nothing when it can.
std::optional<std::string> file_name_problem(const std::string& name);

// Longest file name an export is given, in bytes, before a " (n)" that keeps it from
// replacing a file: file systems take 255, and the temporary name adds a few.
inline constexpr size_t MAX_EXPORT_NAME_BYTES = 200;

struct ExportOutcome {
  enum class Kind { saved, nothing_to_export, unusable_name, write_failed };
  Kind kind = Kind::saved;
  std::filesystem::path path;  // when saved
  std::string file_name;
  size_t rows = 0;
  bool name_shortened = false;  // the name asked for was too long and was cut
  std::string error;            // the message for the user otherwise
};

class Workbook;  // service/workbook.h

// Where a workbook goes: `folder`, under the name the user asked for (`asked_name`, "" for
// none) or else `made_up_name`. The asked name keeps its last part only, must be usable on
// every system (file_name_problem), is cut to MAX_EXPORT_NAME_BYTES and gets ".xlsx" when it
// has not.
struct ExportTarget {
  std::filesystem::path folder;
  std::string asked_name;
  std::string made_up_name;
};

// The outcome of an export that has no rows to write ("There is nothing to export."); no file
// is made.
ExportOutcome nothing_exported();

// Writes a workbook with `fill` (which adds its sheets; a WorkbookError it throws fails the
// export) to a temporary file in the target's folder and renames it in one step to a name
// nobody has: an existing "March.xlsx" is kept and the export becomes "March (1).xlsx" (then
// "(2)", …). `rows` is what the outcome reports.
ExportOutcome export_workbook(const ExportTarget& target, size_t rows, const std::function<void(Workbook&)>& fill);

// The message for a saved export, naming the folder: "your Downloads folder", or the folder
// itself ("your home folder (…)" for `home`).
std::string saved_message(const ExportOutcome& outcome, const std::filesystem::path& home);

// The export the window asked for. The statement is not copied: the values referred to must
// outlive the export.
struct ExportRequest {
  const Json& smart_data;
  const Json& raw_data;  // null: none
  const Json& metadata;
  std::string file_name;  // "": made from the bank name
};

// The statement's workbook (write_statement) exported into `folder` as export_workbook does.
// `exported_at` is the local "DD-MM-YYYY HH:MM", `stamp` the local "YYYY-MM-DD_HHMMSS" for a
// made-up name.
ExportOutcome export_statement(const ExportRequest& request, const std::filesystem::path& folder,
                               const std::string& exported_at, const std::string& stamp);

}  // namespace ov::service
