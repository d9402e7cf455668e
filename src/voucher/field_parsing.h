#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "util/json.h"

namespace ov::voucher {

// The bank transaction types TallyPrime knows, in its order.
inline constexpr std::array<std::string_view, 3> TALLY_TRANSACTION_TYPES = {"e-Fund Transfer", "Cheque", "Others"};

// The Tally date (YYYYMMDD) written in a statement's date cell, or none. The whole trimmed
// text must be one of the known day-first, year-first or month-first layouts and a real date;
// failing that, the first d/m/y group found anywhere in the text is taken without a calendar
// check. Month names are English in any letter case, whatever the machine's locale.
std::optional<std::string> parse_date(std::string_view text);

// True when `yyyymmdd` is eight digits naming a day that exists (not 20240931 or 20230229),
// the only dates TallyPrime accepts.
bool is_calendar_date(std::string_view yyyymmdd);

// The absolute amount written in a statement cell, ignoring thousands separators, currency
// signs and Dr/Cr markers, a negative written with a minus or in parentheses ("(250.00)");
// 0 when the text is not a plain decimal number. Never fails.
double parse_amount(std::string_view text);

// A cell of any JSON type: a finite number is taken as is, sign included; true/false count as
// 1/0; a string is read as text; null, lists and objects give 0.
double parse_amount(const ov::Json& value);

// Text overloads, so that literals and std::string pick the text reading unambiguously.
double parse_amount(const char* text);
double parse_amount(const std::string& text);

// "e-Fund Transfer" when the narration names UPI, IMPS, NEFT or RTGS as a word of its own
// (digits and punctuation may touch it, letters may not), else "Cheque" for CHQ, CHEQUE, CLG
// or CLEARING, else "Others".
std::string detect_transaction_type(std::string_view narration);

// `value` when it is exactly one of TALLY_TRANSACTION_TYPES, otherwise "Others".
std::string safe_transaction_type(std::string_view value);

}  // namespace ov::voucher
