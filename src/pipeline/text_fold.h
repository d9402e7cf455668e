#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ov::pipeline {

// Text handling shared by the mapping's comparisons. Narrations and ledger names are UTF-8;
// a byte that does not start a valid sequence is kept as it is and counts as one character.

// Lower-cases ASCII and the cased letters of Latin-1, Latin Extended-A and Additional, Greek,
// Cyrillic and the full-width forms, so that "CAFÉ" and "café" compare equal.
std::string fold_lower(std::string_view s);

// The form in which two spellings of one name compare equal: white space trimmed
// (util::trim_spaces) and letters folded. TallyPrime matches ledger and company names so.
std::string name_key(std::string_view name);

// Number of characters (code points) in `s`.
size_t char_count(std::string_view s);

// Decodes the character starting at s[i] into *c and returns its length in bytes (1 to 4). A
// byte that starts no valid sequence gives U+DC00 plus the byte (never a real character), length 1.
size_t decode_char(std::string_view s, size_t i, char32_t* c);

}  // namespace ov::pipeline
