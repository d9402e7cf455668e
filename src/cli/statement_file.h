#pragma once

#include <stdexcept>
#include <string>

#include "cli/arguments.h"
#include "jobs/import.h"

namespace ov::cli {

// A statement or edits file the command cannot use; the message is for the user.
class UnusableFile : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The check's or the import's input from the files and choices of `options`: the statement
// file holds Smart Data ({headers, rows}) or a body with a smartData member, the edits file
// the review grid's `mapping` (edits keyed by row index). Ledger names are cleaned as the
// window's are; the account holder and the contra ledger are the window's defaults. Throws
// UnusableFile when a file cannot be read, is not JSON or does not have that shape.
jobs::ImportInput read_import_input(const Options& options);

}  // namespace ov::cli
