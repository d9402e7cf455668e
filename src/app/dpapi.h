#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace ov::app::dpapi {

// True when the process runs on Windows, where the token can be protected at rest.
bool available();

// The stored form of a token kept in the desktop's Secret Service instead of the state file.
inline constexpr std::string_view IN_SECRET_SERVICE = "secret-service";

// The protected form of `text` (Data Protection API blob in standard Base64). Without the API,
// and given the folder of the state file it is for (`keeper`), the token goes to the desktop's
// Secret Service when one runs, under that folder, and the stored form is IN_SECRET_SERVICE.
// Nothing when neither keeps it. Empty text gives empty text.
std::optional<std::string> protect(std::string_view text, const std::filesystem::path& keeper = {});

// The token from its protected, kept (IN_SECRET_SERVICE, looked up for `keeper`) or legacy
// (plain Base64) form; nothing when it reads as none. Empty input gives empty text.
std::optional<std::string> unprotect(std::string_view stored, const std::filesystem::path& keeper = {});

// Takes the token kept for `keeper` out of the Secret Service (a sign-out).
void forget(const std::filesystem::path& keeper);

}  // namespace ov::app::dpapi
