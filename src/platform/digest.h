#pragma once

#include <string>
#include <string_view>

namespace ov::platform {

// The SHA-256 digest of `bytes` as 32 raw bytes, from the system's cryptographic library.
std::string sha256(std::string_view bytes);

}  // namespace ov::platform
