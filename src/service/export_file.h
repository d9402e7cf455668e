#pragma once

#include <filesystem>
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

// The export the window asked for. The statement is not copied: the values referred to must
// outlive the export.
struct ExportRequest {
  const Json& smart_data;
  const Json& raw_data;  // null: none
  const Json& metadata;
  std::string file_name;  // "": made from the bank name
};

struct ExportOutcome {
  enum class Kind { saved, nothing_to_export, unusable_name, write_failed };
  Kind kind = Kind::saved;
  std::filesystem::path path;  // when saved
  std::string file_name;
  size_t rows = 0;
  std::string error;  // the message for the user otherwise
};

// Writes the workbook into `folder` under the name asked for. The workbook is written to a
// temporary file there and then renamed in one step to a name nobody has: an existing
// "March.xlsx" is kept and the export becomes "March (1).xlsx" (then "(2)", …).
// `exported_at` is the local "DD-MM-YYYY HH:MM", `stamp` the local "YYYY-MM-DD_HHMMSS" for a
// made-up name.
ExportOutcome export_statement(const ExportRequest& request, const std::filesystem::path& folder,
                               const std::string& exported_at, const std::string& stamp);

}  // namespace ov::service
