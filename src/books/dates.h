#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ov::books {

// True for eight digits YYYYMMDD naming a day of the Gregorian calendar (years 1900-2099).
bool is_calendar_date(std::string_view yyyymmdd);

// Days since 1 January 1970 of a calendar date (is_calendar_date must hold).
long day_number(std::string_view yyyymmdd);
// The calendar date `days` after 1 January 1970, as YYYYMMDD.
std::string date_of_day(long days);

// A date the user typed, as YYYYMMDD: day-month-year with hyphens, year-month-day with
// hyphens, or day/month/year with slashes (day and month in one or two digits, year in four);
// the statement's short DD/MM/YY and DD-MM-YY (years of the 2000s); a day, an English month
// name and a year ("2 Jul 2024", "02-Jul-24"); else the text with every "-" and "/" removed.
// None unless the result is a calendar date, so "31/02/2024" and "2024-13-45" are refused while
// "20240105" and "2024/01/05" pass.
std::optional<std::string> to_tally_date(std::string_view text);

// The message refusing a date the connector cannot read: “<text>” is not a date ….
std::string unreadable_date_message(std::string_view text_as_sent);

// DD-MM-YYYY for an eight-character YYYYMMDD, else the text unchanged.
std::string display_date(std::string_view text);

}  // namespace ov::books
