#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ov::tally {

// Readers of the raw reply text, for the answers that are read without an XML parser (the
// company in front, import counts and line errors). Each is one forward scan.

// The content of the first RESULT element, whether or not its opening tag carries attributes
// (TallyPrime writes <RESULT TYPE="String">): from that tag to the next "</RESULT>", line
// breaks included. Empty for <RESULT/>; nullopt when there is no such element.
std::optional<std::string_view> first_result_content(std::string_view raw);

// The five predefined XML entities and numeric references to valid XML characters resolved;
// anything else left as written.
std::string resolve_xml_references(std::string_view text);

// The count of the first "<TAG>", optional white space, optional '-', digits, optional white
// space, "</TAG>" in `raw`; 0 when there is none. Saturates at the limits of long long.
long long read_count(std::string_view raw, std::string_view tag);

// Every stretch between "<LINEERROR>" and the next "</LINEERROR>", in order, untrimmed.
std::vector<std::string_view> line_error_stretches(std::string_view raw);

// The first `count` characters (code points) of UTF-8 text.
std::string first_characters(std::string_view text, size_t count);

}  // namespace ov::tally
