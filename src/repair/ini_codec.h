#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ov::repair {

// The encodings a tally.ini is found in. A file keeps its own encoding when it is written back.
enum class IniEncoding { utf8, utf8_bom, windows_1252, utf16le_bom, utf16be_bom };

// A name for messages: "UTF-8", "Windows-1252", "UTF-16".
std::string_view encoding_name(IniEncoding encoding);

// The byte-order mark the encoding writes first (empty for plain UTF-8 and Windows-1252).
std::string_view byte_order_mark(IniEncoding encoding);

// The encoding of a file's bytes: a UTF-16 or UTF-8 byte-order mark decides; otherwise valid
// UTF-8 is UTF-8 and anything else is Windows-1252.
IniEncoding detect_encoding(std::string_view bytes);

// One line as it stands in the file: its content and its own ending (CR LF, LF, lone CR or
// nothing for a last line without one), both as the file's bytes.
struct RawLine {
  std::string content;
  std::string ending;
};

// Splits the bytes after the byte-order mark into lines at CR LF, LF and lone CR, counting in
// the encoding's code units (two bytes for UTF-16). Joining contents and endings gives `body`
// back exactly; an odd last byte of UTF-16 stays in the last line's content.
std::vector<RawLine> split_raw_lines(std::string_view body, IniEncoding encoding);

// The encoded form of CR LF, LF or CR in the encoding; `ascii` is one of those three.
std::string encode_ending(std::string_view ascii, IniEncoding encoding);

// The same line ending as ASCII ("\r\n", "\n", "\r" or "").
std::string ending_as_ascii(std::string_view raw, IniEncoding encoding);

// UTF-8 text of encoded bytes. Bytes that do not decode become U+FFFD; the five bytes that
// Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) become U+0081 and so on, as
// Windows itself reads them, so they survive a round trip.
std::string decode_text(std::string_view bytes, IniEncoding encoding);

// The bytes of UTF-8 `text` in the encoding, or nothing when the encoding can't hold one of
// its characters (or `text` is not valid UTF-8).
std::optional<std::string> encode_text(std::string_view text, IniEncoding encoding);

// Bytes per code unit: 2 for UTF-16, else 1.
size_t code_unit_size(IniEncoding encoding);

// The byte offset of the first "=" in `content`, counted in code units; npos when none.
size_t find_equals(std::string_view content, IniEncoding encoding);

// Whether the code unit at byte offset `at` of `content` is a space.
bool space_at(std::string_view content, size_t at, IniEncoding encoding);

}  // namespace ov::repair
