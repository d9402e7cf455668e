#pragma once

#include <string>

namespace ov::sim {

// The frame TallyPrime puts around every reply: ENVELOPE, HEADER with VERSION and STATUS,
// BODY, optionally DESC with the CMPINFO counts, then DATA. open_reply leaves `out` inside
// DATA (depth 3 is where DATA's children go); close_reply ends DATA, BODY and ENVELOPE.
void open_reply(std::string& out, int status, bool with_cmpinfo);
void close_reply(std::string& out);

// A complete reply refusing the request with one line error and STATUS 0.
std::string error_reply(const std::string& message);

// TallyPrime's answers to a request it cannot read, and to a plain GET.
std::string unknown_request_reply();
std::string server_running_reply();

}  // namespace ov::sim
