#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ov::app::dpapi {

// True when the process runs on Windows, where the token can be protected at rest.
bool available();

// The protected form of `text` (Data Protection API blob in standard Base64), nothing when
// protection is unavailable or fails. Empty text gives empty text.
std::optional<std::string> protect(std::string_view text);

// The token from its protected or legacy (plain Base64) form; nothing when it reads as
// neither. Empty input gives empty text.
std::optional<std::string> unprotect(std::string_view stored);

}  // namespace ov::app::dpapi
