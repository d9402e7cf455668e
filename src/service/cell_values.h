#pragma once

#include <optional>
#include <string_view>

#include "util/json.h"

namespace ov::service {

struct CalendarDate {
  int year = 0;
  int month = 0;
  int day = 0;
  bool operator==(const CalendarDate&) const = default;
};

// A statement cell's date, read whole by one of the nine layouts of a date column, tried in
// order: D-M-YYYY, D/M/YYYY, D.M.YYYY, YYYY-M-D, D-M-YY, D/M/YY, "D Mon YYYY", "D-Mon-YYYY",
// "D Month YYYY" (day and month of one or two digits, English month names in any case, a
// blank standing for one or more white-space characters; YY 69-99 is 19YY, 00-68 20YY).
// Nothing for an empty value, any other text, an impossible date or one before 1900 (which a
// workbook cannot hold as a date). Runs in one pass without a pattern engine.
std::optional<CalendarDate> parse_date(const Json& value);

// A TallyPrime date, "YYYYMMDD"; nothing for anything else or an impossible date.
std::optional<CalendarDate> parse_tally_date(std::string_view yyyymmdd);

// A statement cell's amount: a number as it is; a text without "₹", "$", "," and blanks and
// without a trailing "cr"/"dr" marker (any case, optional "."), negative when in brackets,
// read as a decimal number. Nothing for anything else, and for a result that is not finite.
std::optional<double> parse_number(const Json& value);

// The cell's text: a text as it is, null as "", a number in its shortest form, anything else
// as JSON.
std::string cell_text(const Json& value);

}  // namespace ov::service
