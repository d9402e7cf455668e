#pragma once

#include <string>
#include <string_view>

namespace ov::util {

// White space as the connector trims it everywhere: ASCII blanks, tabs and line breaks.
std::string_view trim(std::string_view s);
std::string to_lower_ascii(std::string_view s);
bool starts_with_ascii_ci(std::string_view s, std::string_view prefix);

// True when `s` is well-formed UTF-8 (no overlongs, no surrogates, nothing above U+10FFFF).
bool is_valid_utf8(std::string_view s);

// Replaces every invalid UTF-8 sequence by U+FFFD.
std::string sanitize_utf8(std::string_view s);

// Appends the UTF-8 form of code point `cp` (which must be a valid scalar value).
void append_utf8(std::string& out, char32_t cp);

}  // namespace ov::util
