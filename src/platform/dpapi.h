#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ov::platform {

// True where the Windows Data Protection API exists.
bool dpapi_available();

// CryptProtectData over `bytes` with `entropy`, bound to the current user account.
// Nothing when the API is absent or the call fails.
std::optional<std::string> dpapi_protect(std::string_view bytes, std::string_view entropy);

// CryptUnprotectData; nothing when the API is absent or the blob was not protected for this
// user with this entropy.
std::optional<std::string> dpapi_unprotect(std::string_view blob, std::string_view entropy);

}  // namespace ov::platform
