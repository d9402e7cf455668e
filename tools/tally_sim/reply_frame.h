#pragma once

#include <string>
#include <utility>
#include <vector>

namespace ov::sim {

// The frame TallyPrime puts around every reply: ENVELOPE, HEADER with VERSION and STATUS,
// BODY, optionally DESC with the CMPINFO counts, then DATA. open_reply leaves `out` inside
// DATA (depth 3 is where DATA's children go); close_reply ends DATA, BODY and ENVELOPE.
void open_reply(std::string& out, int status, bool with_cmpinfo);
void close_reply(std::string& out);

// A complete reply refusing the request with one line error and STATUS 0.
std::string error_reply(const std::string& message);

// TallyPrime's refusals by shape, for the refuse fault: "desc_not_found" (STATUS 0, "DESC not
// found"), "unknown_request", "company_not_loaded" (STATUS 0, "Could not set 'SVCurrentCompany'
// to '<company>'"), and for imports, as bare RESPONSE counts with CRLF line ends,
// "exceptions_line" (ERRORS 0, EXCEPTIONS 1 and a LINEERROR of `words`), "exceptions_silent"
// (EXCEPTIONS 1, no text) and "empty_line_error" (ERRORS 1 and <LINEERROR/>). Throws
// std::invalid_argument for another shape.
std::string refusal_reply(const std::string& shape, const std::string& company, const std::string& words);

// Import counts as TallyPrime 3.0 and later write them: a bare RESPONSE, CRLF line ends.
// `line_errors` come first; an empty one is written <LINEERROR/>.
struct BareCounts {
  std::vector<std::pair<const char*, long long>> counts;
  std::vector<std::string> line_errors;
};
std::string bare_import_reply(const BareCounts& reply);

// TallyPrime's answers to a request it cannot read, and to a plain GET.
std::string unknown_request_reply();
std::string server_running_reply();

}  // namespace ov::sim
