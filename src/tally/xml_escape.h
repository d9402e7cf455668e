#pragma once

#include <string>
#include <string_view>

namespace ov::tally {

// Text safe as XML character data for TallyPrime: every text the connector places into a
// request passes through it. Drops the C0 and C1 control characters (except tab and the line
// breaks LF, CR and U+0085), surrogates, U+FFFE and U+FFFF; replaces each LF and U+0085 by one
// space and drops CR; escapes &, < and >; leaves quotes.
// Input is UTF-8; surrogates encoded as three bytes are dropped with the forbidden class, and
// any other malformed byte becomes U+FFFD, so the result is always valid UTF-8.
std::string escape_xml(std::string_view value);

// `value` as TallyPrime will hold it once escape_xml has carried it there: the same characters
// dropped or replaced, nothing escaped. Names and narrations are compared, keyed and recorded
// in this form, so that they match what the books hold.
std::string clean_text(std::string_view value);

// True when escape_xml would drop characters from `value` (line breaks and tabs don't count),
// or replace malformed UTF-8 in it.
bool needs_cleaning(std::string_view value);

// escape_xml, then every double quote as "&quot;": for attribute values in double quotes.
std::string escape_xml_attribute(std::string_view value);

}  // namespace ov::tally
