#pragma once

#include <string>

#include "fault_board.h"
#include "gateway_server.h"

namespace ov::sim {

// Spoils a finished reply as the active faults say: invalid character references and raw
// control characters in its texts, Windows-1252 or UTF-16 bytes instead of UTF-8, HTTP status 500.
void apply_reply_faults(RawReply& reply, const FaultBoard& faults);

// Spoils a reply the way a broken link or a gateway in trouble does: "error_page" (HTTP 500 with
// an HTML page), "empty" (200, no body), "cut" (the first half of the body), "plain_text" (a
// line of text, not XML), "drop" (the connection ends without a reply). Throws
// std::invalid_argument for another shape.
void spoil_reply(RawReply& reply, const std::string& shape);

// Puts &#4;, &#xD800; and the raw characters U+0001 and U+001F in front of every text of an
// XML reply (element content only; markup and attributes stay intact).
std::string with_bad_char_refs(const std::string& xml);

// Re-encodes UTF-8 text as Windows-1252, as TallyPrime writes a reply in the Windows code page:
// a character the code page cannot hold becomes "?".
std::string to_windows_1252(const std::string& utf8);

// Re-encodes UTF-8 text as UTF-16LE, each LF as CRLF, after a byte order mark when `bom`, as
// TallyPrime writes its exports.
std::string to_utf16le(const std::string& utf8, bool bom);

}  // namespace ov::sim
