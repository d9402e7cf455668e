#pragma once

#include <string>

#include "repair/ini_codec.h"

namespace ov::repair::testing {

// The bytes of ASCII-and-Latin `utf8` in `encoding` (the BOM included), for building fixtures.
inline std::string encoded(IniEncoding encoding, const std::string& utf8) {
  return std::string(byte_order_mark(encoding)) + *encode_text(utf8, encoding);
}

// The encodings with a byte-order mark or none that tally.ini is found in, all kept as found.
struct EncodingCase {
  const char* name;
  IniEncoding encoding;
};
inline constexpr EncodingCase UNICODE_ENCODINGS[] = {
    {"utf8", IniEncoding::utf8},
    {"utf8 bom", IniEncoding::utf8_bom},
    {"utf16le", IniEncoding::utf16le_bom},
    {"utf16be", IniEncoding::utf16be_bom},
};

}  // namespace ov::repair::testing
