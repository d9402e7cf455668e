#pragma once

#include <string>
#include <string_view>

namespace ov::tally {

// TallyPrime names its reserved values with a leading U+0004, written as the reference "&#4;"
// ("&#4; Not Applicable", "&#4; Primary"); XML 1.0 cannot hold that character itself. A reply
// keeps each reference to such a control character as a reserved mark: the noncharacter
// U+FDD0 plus the control's value (U+FDD0 to U+FDEF), which no reply carries of its own. The
// readers see values without the marks; an element written back carries the references again,
// so what TallyPrime exported goes back as it was.

// The marks of U+0000 and of U+001F.
inline constexpr char32_t RESERVED_MARK_FIRST = 0xFDD0;
inline constexpr char32_t RESERVED_MARK_LAST = 0xFDEF;

// The three UTF-8 bytes of the mark of `control` (below 0x20) written at `out`.
void write_reserved_mark(char* out, unsigned control);

// Length of the mark at s[i] (3), or 0 when none starts there.
size_t reserved_mark_at(std::string_view s, size_t i);

// `text` without its marks; a text without any comes back unchanged.
std::string without_reserved_marks(std::string text);

// `xml` with each mark written as the reference TallyPrime wrote ("&#4;").
std::string with_mark_references(std::string xml);

}  // namespace ov::tally
