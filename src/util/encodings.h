#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ov::util {

// The encodings Windows programs write besides UTF-8, read as UTF-8 text.

enum class ByteOrder { little_endian, big_endian };

// UTF-16 code units in `order` as UTF-8: a surrogate pair is one character, a lone surrogate
// and an odd last byte each become U+FFFD. No byte order mark is expected or removed.
std::string utf16_to_utf8(std::string_view bytes, ByteOrder order);

// The character of a Windows-1252 byte; the five bytes the code page leaves undefined are the
// C1 control of the same value, as Windows reads them.
char32_t windows_1252_char(unsigned char byte);

// The Windows-1252 byte of `cp`; none when the code page has no such character.
std::optional<char> windows_1252_byte(char32_t cp);

// Windows-1252 bytes as UTF-8 (at most three bytes for each).
std::string windows_1252_to_utf8(std::string_view bytes);

}  // namespace ov::util
