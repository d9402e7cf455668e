#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ov::sim {

// Escapes text for element content or attribute values the way TallyPrime writes them:
// ampersand, angle brackets, double quote and apostrophe all become entity references, and a
// control character other than tab, LF and CR a decimal one ("&#4;").
std::string tally_escape(std::string_view text);
void append_escaped(std::string& out, std::string_view text);

// An amount in paise (hundredths) read from TallyPrime's text ("-1,234.50", " 500"); commas
// and surrounding blanks are ignored, an empty text is 0. nullopt when it is not a number.
std::optional<long long> parse_paise(std::string_view text);
// "-1234.50": two decimals, no grouping, as TallyPrime writes amounts in data exports.
std::string format_plain(long long paise);
// "-1,23,456.50": Indian digit grouping, as TallyPrime shows amounts in its reports.
std::string format_grouped(long long paise);

// True for eight digits YYYYMMDD naming a real calendar day.
bool is_tally_date(std::string_view text);
// "1-Apr-2024" for "20240401" (the text unchanged when it is not a date).
std::string display_date(std::string_view yyyymmdd);

// ASCII lower case; master names in TallyPrime compare without regard to case.
std::string lower(std::string_view text);
std::string trim(std::string_view text);

}  // namespace ov::sim
