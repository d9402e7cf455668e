#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "tally/outcome.h"
#include "tally/reply_decoding.h"

namespace ov::tally {

// A reply as the gateway gave it: the HTTP status and the decoded, sanitized text.
struct GatewayReply {
  long status = 200;
  std::string text;
};

// Tells an export's answer from a refusal and from a reply that is not one:
// - unreadable: an HTTP status other than 2xx, an empty or blank reply, text that is not one
//   XML document (cut short, plain text), a document that is not TallyPrime's ENVELOPE;
// - refused: a bare RESPONSE ("Unknown Request, cannot be processed"), an ENVELOPE whose
//   STATUS is not 1 or whose body holds a LINEERROR outside any object, with the words of its
//   body (without DESC) as TallyPrime's;
// - an answer: any other ENVELOPE, parsed (an empty one is an empty answer).
Outcome<std::unique_ptr<ParsedReply>> judge_export(const GatewayReply& reply);

// How a reply to an import reads before its counts are taken.
struct ImportVerdict {
  ReplyKind kind = ReplyKind::answer;
  std::string reason;  // refused: TallyPrime's words ("" when none); unreadable: what was wrong
};

// An import reply is an answer when it is one whole XML document that carries counts
// (CREATED, ERRORS, ...) in an ENVELOPE or a bare RESPONSE; refused when it is whole but has
// no counts and says why (a STATUS 0 envelope, "Unknown Request, cannot be processed");
// unreadable otherwise (HTTP error, empty, cut short, not XML).
ImportVerdict judge_import(const GatewayReply& reply);

// The text of the reply's refusal, whitespace runs folded to one space, at most 500
// characters: the LINEERRORs when there are any, else every text of the body but DESC.
std::string refusal_words(pugi::xml_node root);

}  // namespace ov::tally
