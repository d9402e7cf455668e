#pragma once

#include <cstddef>
#include <string_view>

namespace ov::voucher {

// Statement cells copied out of PDFs carry no-break and other Unicode spaces as well as ASCII
// blanks; these helpers treat every white-space character of Unicode alike, reading UTF-8
// bytes (malformed bytes are never white space).

// Byte length of the white-space character that starts at `s[i]`, or 0 when none does.
std::size_t space_length_at(std::string_view s, std::size_t i);

// `s` without leading and trailing white space.
std::string_view trim_spaces(std::string_view s);

}  // namespace ov::voucher
