#pragma once

#include <string>

namespace ov::util {

// The one rounding of money, for what is sent to TallyPrime, shown, recorded and compared: to
// the paisa, half away from zero, on the amount as written, that is the shortest decimal that
// reads back as the same double (1.005 is "1.005", though the double lies just below it):
// 0.125 -> 0.13, 1.005 -> 1.01, -0.125 -> -0.13, 0.004 -> 0. Amounts of 1e15 and more (no
// paise left in a double) and NaN and the infinities come back unchanged.
double round_paise(double amount);

// round_paise(amount) with exactly two decimals and no grouping ("-0.13", "1234.50").
std::string paise_text(double amount);

}  // namespace ov::util
