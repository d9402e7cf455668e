#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ov::util {

// Standard Base64 with "=" padding.
std::string base64_encode(std::string_view bytes);

// URL-safe Base64 ("-" and "_") without padding.
std::string base64url_encode(std::string_view bytes);

// Lower-case hexadecimal, two digits a byte.
std::string hex_encode(std::string_view bytes);

// Decodes standard Base64; padding is required as written by base64_encode. Returns nothing
// for any character outside the alphabet (non-ASCII included) or a malformed length.
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace ov::util
