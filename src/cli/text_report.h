#pragma once

#include <ostream>

#include "util/json.h"

namespace ov::cli {

// Plain-text forms of the answers the bridge's routes give, for a person at a terminal or a
// log file. They take the routes' JSON shapes, so the command line and the window tell the
// same things in the same words.

// The review summary of a check: rows, rows to send, duplicates by where they were found,
// invalid rows with their reasons. `grid` is a prepare answer, `checked` a dry-run answer.
void print_check(std::ostream& out, const Json& grid, const Json& checked);

// The outcome of an import: its message, what was created and skipped.
void print_import(std::ostream& out, const Json& answer);

// Every issue with its title, why, numbered steps and detail.
void print_issues(std::ostream& out, const Json& issues);

// The status: TallyPrime, the company and what the connector keeps for it.
void print_status(std::ostream& out, const Json& status);

// The outcome of a settle.
void print_settle(std::ostream& out, const Json& answer);

}  // namespace ov::cli
