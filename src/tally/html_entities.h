#pragma once

#include <string>
#include <string_view>

namespace ov::tally {

// Resolves the character references of `text` (UTF-8) the way an HTML5 parser does in text:
// every named reference of the standard's table, legacy names without ';' by longest prefix,
// decimal and hexadecimal references with the standard's replacements (U+FFFD for surrogates
// and values past U+10FFFF, the Windows-1252 remapping of 0x80-0x9F, nothing for
// noncharacters and most controls). Text without '&' comes back unchanged.
std::string resolve_html_references(std::string_view text);

}  // namespace ov::tally
