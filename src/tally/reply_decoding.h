#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <pugixml.hpp>

namespace ov::tally {

// Reply bytes as UTF-8 text: UTF-16 (little- or big-endian, with or without a byte order
// mark, told by its zero bytes) decoded; else the bytes themselves, without a UTF-8 byte order
// mark, when they are valid UTF-8; else read as Windows-1252. Cannot fail; TallyPrime writes
// any of them, depending on its release and settings.
std::string decode(std::string bytes);

// Removes the C0 control characters other than tab, LF and CR and the reserved marks the
// text holds of its own (tally/reserved_marks.h), then treats every numeric character
// reference whose value is not a valid XML character as strip_invalid_refs does. Nothing else
// changes. One pass over `text`, in place.
std::string sanitize(std::string text);

// Replaces every "&#x<hex>;" and "&#<decimal>;" reference to a C0 control character that XML
// forbids by its reserved mark (TallyPrime's "&#4;") and removes every other reference to a
// code point that XML forbids; references to valid characters stay exactly as written. Long
// digit runs cannot overflow.
std::string strip_invalid_refs(std::string text);

// True for 9, 10, 13 and the ranges U+0020-U+D7FF, U+E000-U+FFFD and U+10000-U+10FFFF.
bool valid_xml_codepoint(char32_t cp);

// A parsed reply. `root()` is the document's element: the reply's own root, or ROOT when the
// reply had to be wrapped.
struct ParsedReply {
  pugi::xml_document doc;
  pugi::xml_node root() const { return doc.document_element(); }
};

// Parses `text` as one XML document; failing that (a run of top-level elements, stray text),
// as "<ROOT>" + text + "</ROOT>"; failing that too, nullptr. Never throws for bad input.
std::unique_ptr<ParsedReply> parse(std::string_view text);

}  // namespace ov::tally
