#pragma once

#include <optional>
#include <string_view>

namespace ov::tally {

// A decimal number as TallyPrime writes it: commas removed, surrounding white space allowed,
// optional sign, digits with an optional fraction and exponent. nullopt when it is not one
// (empty text included; infinities and NaN are not amounts).
std::optional<double> parse_decimal(std::string_view text);

// An amount to the paisa (util::round_paise), sign kept: empty text is 0.0, and so is text
// that is not a number.
double amount(std::string_view text);

}  // namespace ov::tally
