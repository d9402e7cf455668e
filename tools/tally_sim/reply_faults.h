#pragma once

#include <string>

#include "fault_board.h"
#include "gateway_server.h"

namespace ov::sim {

// Spoils a finished reply as the active faults say: invalid character references and raw
// control characters in its texts, ISO-8859-1 bytes instead of UTF-8, HTTP status 500.
void apply_reply_faults(RawReply& reply, const FaultBoard& faults);

// Puts &#4;, &#xD800; and the raw characters U+0001 and U+001F in front of every text of an
// XML reply (element content only; markup and attributes stay intact).
std::string with_bad_char_refs(const std::string& xml);

// Re-encodes UTF-8 text as ISO-8859-1; a character beyond U+00FF becomes a numeric reference.
std::string to_latin1(const std::string& utf8);

}  // namespace ov::sim
