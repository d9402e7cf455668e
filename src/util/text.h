#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ov::util {

// White space as the connector trims it everywhere: ASCII blanks, tabs and line breaks.
std::string_view trim(std::string_view s);

// White space as statement cells, ledger and company names carry it: the ASCII blanks and line
// breaks, the information separators U+001C to U+001F, and Unicode's spaces (no-break space, the
// typographic spaces, line and paragraph separators, the ideographic space). Cells copied out of
// PDFs are full of them.
bool is_space_char(char32_t c);

// Byte length of the white-space character (as is_space_char) that starts at s[i] (i < s.size()),
// or 0 when none does. Reads UTF-8; malformed bytes are never white space.
size_t space_length_at(std::string_view s, size_t i);

// `s` without leading and trailing white space as is_space_char defines it.
std::string_view trim_spaces(std::string_view s);
std::string to_lower_ascii(std::string_view s);
bool starts_with_ascii_ci(std::string_view s, std::string_view prefix);

// True when `s` is well-formed UTF-8 (no overlongs, no surrogates, nothing above U+10FFFF).
bool is_valid_utf8(std::string_view s);

// Replaces every invalid UTF-8 sequence by U+FFFD.
std::string sanitize_utf8(std::string_view s);

// Appends the UTF-8 form of code point `cp` (which must be a valid scalar value).
void append_utf8(std::string& out, char32_t cp);

// `n` and the noun that agrees with it: count_of(1, "voucher", "vouchers") is "1 voucher",
// count_of(3, ...) "3 vouchers".
std::string count_of(long long n, std::string_view one, std::string_view many);

// The text std::snprintf makes of `pattern` and the arguments, of any length. The compiler checks
// the arguments against the pattern, as for printf itself.
[[gnu::format(printf, 1, 2)]] std::string printf_text(const char* pattern, ...);

}  // namespace ov::util
