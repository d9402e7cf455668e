#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "util/json.h"

namespace ov::bridge {

// Deepest nesting of arrays and objects that a request body may have.
inline constexpr size_t MAX_JSON_DEPTH = 64;

// Reads JSON text from a caller outside the process. Unlike a plain parse it
//  - refuses text nested deeper than `max_depth` before building anything;
//  - accepts \u escapes of lone surrogates (U+D800..U+DFFF without their partner), which a
//    browser's JSON.stringify sends for a broken character in a pasted text. Each becomes the
//    three bytes ED A0..BF 80..BF of that code point (the WTF-8 form) inside the string, which
//    escape_xml drops before anything reaches TallyPrime and dump_json writes back as the
//    same \u escape.
// On failure returns nothing and, when `error` is given, sets it to a short description.
std::optional<Json> parse_json_text(std::string_view text, std::string* error = nullptr,
                                    size_t max_depth = MAX_JSON_DEPTH);

// Serialises `value` on one line without failing: the WTF-8 bytes of a lone surrogate are
// written as its \u escape (as the caller sent it), any other invalid UTF-8 as U+FFFD.
std::string dump_json(const Json& value);

}  // namespace ov::bridge
